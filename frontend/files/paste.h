// Pasting a move list as text: the moves are recorded from the current
// position on as a person's moves, replacing the later entries, so that
// the move line of a copied transcript pastes back as its game.
#pragma once

#include "frontend/model/game.h"

#include <string_view>

namespace mivaro {

// Reads the moves of `text` and records them: a letter a-h (either case)
// directly followed by a digit 1-8 is a move; everything else is skipped.
// A forced pass is recorded before a move that needs it. The first illegal
// move ends the paste, and the moves before it stay. Returns the number of
// entries recorded, passes included; the caller then hands both sides to
// persons, shows the position and gives it to the engine.
int paste_moves(Game& game, std::string_view text);

} // namespace mivaro
