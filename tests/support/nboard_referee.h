// Engines driven over the NBoard protocol as a graphical board drives
// them: a referee that plays one whole game between two of them, checking
// every move on a board of its own.
#pragma once

#include "engine/board/board.h"
#include "tests/support/referee.h"

#include <string>
#include <vector>

// How the referee starts one side: the whole command line and the level
// it sets with "set depth".
struct NBoardSide {
	std::vector<std::string> command;
	int level;
};

using NBoardGameResult = RefereeGame;

// A game from the position after `opening` (moves such as "f5d6c3"), set
// with "set game": before each engine move "ping k" is answered, then "go";
// the move of the "=== " reply is checked and sent with "move" to both
// engines; a side without a move gets "move PA" from the referee. A reply
// that does not come within `timeout_ms` ends the game with both engines
// killed.
NBoardGameResult nboard_referee_game(const NBoardSide& black, const NBoardSide& white, const std::string& opening, int timeout_ms);

// The GGF text of a game from the start (moves as in nboard_referee_game),
// with "PA" where a side passes.
std::string nboard_ggf(const std::string& moves);
// The position after `moves` from the start, passes played where needed;
// false when a move is illegal.
bool nboard_play_moves(const std::string& moves, Board* board, int* colour);
