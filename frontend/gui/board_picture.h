// The board as a flat picture for the clipboard and the game record view:
// the grid, the four dots and flat discs, each with an optional label (the
// move number of a transcript), 307 units square.
#pragma once

#include "frontend/gui/board_view.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glibmm/bytes.h>

#include <array>
#include <string>

namespace mivaro {

inline constexpr int PICTURE_SIZE = 307;

// The board without discs: its colour, the grid and the four dots.
void draw_empty_board(const Cairo::RefPtr<Cairo::Context>& cr, const BoardColours& colours);
// The discs of a position, without labels.
PictureSquares picture_of(const Cells& cells);
// Draws the picture in its own 307-unit coordinates.
void draw_picture(const Cairo::RefPtr<Cairo::Context>& cr, const BoardColours& colours, const PictureSquares& squares);
// A drawing as PNG bytes.
Glib::RefPtr<Glib::Bytes> surface_png(const Cairo::RefPtr<Cairo::ImageSurface>& surface);
// The picture as PNG bytes, one pixel a unit.
Glib::RefPtr<Glib::Bytes> picture_png(const BoardColours& colours, const PictureSquares& squares);

} // namespace mivaro
