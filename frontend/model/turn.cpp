/*
 * Derives what the record does not store from the board alone: the disc total, the disc difference
 * seen from the side to move, and the legal moves, by scanning the 64 squares with m_examine.
 * count_p_move starts with set_bw_total_diff, so the random source's state always matches the
 * position it counts.
 */
#include "frontend/model/turn.h"

namespace mivaro {

namespace {

struct Moves {
	int n;
	MoveType last;
};

Moves legal_moves(const Bopb& bopb)
{
	Moves moves{0, NO_MOVE};
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq) {
		if (m_examine(bopb, sq) > 0) {
			++moves.n;
			moves.last = static_cast<MoveType>(sq);
		}
	}
	return moves;
}

} // namespace

void set_bw_total_diff(Bopb& bopb, Random& random, std::int32_t seed)
{
	random_seed(random, seed);
	int empties = 0, black_minus_white = 0;
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq) {
		switch (bopb.board[sq]) {
		case BLACK: ++black_minus_white; break;
		case WHITE: --black_minus_white; break;
		// The draw's value is discarded; e.g. 60 empty squares advance the generator 60 steps past
		// the seed.
		case EMPTY: ++empties; random_draw(random); break;
		default: break;
		}
	}
	bopb.discs = 64 - empties;
	// Example: 5 black and 3 white discs with white to move give diff −2.
	bopb.diff = bopb.turn == WHITE ? -black_minus_white : black_minus_white;
}

MoveCount count_p_move(Bopb& bopb, Random& random, std::int32_t seed)
{
	set_bw_total_diff(bopb, random, seed);
	const Moves mine = legal_moves(bopb);
	if (mine.n >= 2) return {mine.n, NO_MOVE};
	if (mine.n == 1) return {1, mine.last};
	bopb.turn ^= 3;
	const bool opponent_can_move = has_move(bopb);
	bopb.turn ^= 3;
	return opponent_can_move ? MoveCount{0, PASS} : MoveCount{-1, NO_MOVE};
}

bool has_move(const Bopb& bopb)
{
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq)
		if (m_examine(bopb, sq) > 0) return true;
	return false;
}

int disc_count(const Bopb& bopb, PieceType colour)
{
	int n = 0;
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq) n += bopb.board[sq] == colour;
	return n;
}

} // namespace mivaro
