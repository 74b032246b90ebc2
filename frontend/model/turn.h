// Who moves next: the disc counts, the legal moves of the side to move with
// the move preselected for it, and the end of the game.
#pragma once

#include "frontend/model/board.h"
#include "frontend/model/random.h"

#include <cstdint>

namespace mivaro {

// Recounts `discs` and `diff` from the board, and reseeds `random` with
// `seed` and makes one draw per empty square, so that the draws that follow
// (the book's choices) depend on the seed and the number of empty squares.
void set_bw_total_diff(Bopb& bopb, Random& random, std::int32_t seed);

struct MoveCount {
	// Legal moves of the side to move; 0 when it must pass, -1 when neither
	// side can move (the game is over).
	int count;
	// The preselected move: the only legal move, PASS for a forced pass,
	// NO_MOVE when there is a choice or the game is over.
	MoveType preselected;
};
MoveCount count_p_move(Bopb& bopb, Random& random, std::int32_t seed);

// True when the side to move has at least one legal move.
bool has_move(const Bopb& bopb);
// Discs of one colour on the board.
int disc_count(const Bopb& bopb, PieceType colour);

} // namespace mivaro
