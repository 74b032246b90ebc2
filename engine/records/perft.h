// Exact and statistical counts of the game tree from a position: move
// sequences (perft), distinct positions and disc layouts, a random-walk
// estimate of the tree size and a search for high-mobility positions. All
// tables go to the standard output.
#pragma once

#include "engine/board/board.h"

struct PerftStats {
	u64 moves;
	u64 draws;
	u64 losses;
	u64 wins;
	u64 passes;
	int min_mobility;
	int max_mobility;
};

// The playing area: the whole board, or the inner square b2-g7 with size 6.
inline constexpr u64 BOARD_6X6 = 0x007E7E7E7E7E7E00ULL;
static inline u64 perft_area(int size)
{
	return size == 6 ? BOARD_6X6 : ~0ULL;
}

void perftstats_init(PerftStats* s);
void perftstats_merge(PerftStats* s, const PerftStats* child);

// Counts of the sequences of exactly `ply` moves; the table writers below
// print one row per ply.
PerftStats perft_count(const Board* board, int ply, int size);
PerftStats count_games_count(const Board* board, int ply, int size, int n_bits);
u64 count_positions_count(const Board* board, int depth, int size, int n_bits);
u64 count_shapes_count(const Board* board, int depth, int size, int n_bits);

void perft(const Board* board, int depth);
void count_games(const Board* board, int depth, int size);
void count_positions(const Board* board, int depth, int size);
void count_shapes(const Board* board, int depth, int size);
void estimate_games(const Board* board, long long trials);
void seek_mobility(const Board* board, int seconds);

// The position written in base 3, five squares to a byte.
struct PositionCode {
	unsigned char code[13];
};
void position_code(const Board* board, PositionCode* code);
u64 board_shape(const Board* board);
