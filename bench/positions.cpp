/*
 * Plays seeded random games from the start, recording each position with 20 to 40 discs until n
 * are kept; a game ends at 60 plies or when the side to move has no move.
 */
#include "bench/positions.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/random.h"

std::vector<Board> bench_positions(int n)
{
	std::vector<Board> positions;
	Random r;
	random_seed(&r, 2024);
	while (static_cast<int>(positions.size()) < n) {
		Board b;
		board_init(&b);
		for (int ply = 0; ply < 60; ++ply) {
			u64 moves = get_moves(b.player, b.opponent);
			if (moves == 0) break;
			for (u64 k = random_get(&r) % static_cast<u64>(bit_count(moves)); k; --k) moves &= moves - 1;
			const int x = first_bit(moves);
			const u64 f = flip(x, &b);
			b = {b.opponent ^ f, b.player ^ (f | x_to_bit[x])};
			const int discs = 64 - board_count_empties(&b);
			if (discs >= 20 && discs <= 40 && static_cast<int>(positions.size()) < n) positions.push_back(b);
		}
	}
	return positions;
}
