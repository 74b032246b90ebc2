// The pointer over the board: a disc of the colour to move when a person
// plays, the editor's tool in the position editor, a busy pointer while the
// engine thinks.
#pragma once

#include "frontend/gui/board_view.h"

#include <gdkmm/cursor.h>

namespace mivaro {

// A small disc of `piece` (an empty square for EMPTY), hot at its centre.
Glib::RefPtr<Gdk::Cursor> piece_cursor(const BoardColours& colours, PieceType piece);

} // namespace mivaro
