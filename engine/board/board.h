// The position: two bitboards seen from the side to move, with the square
// codes, the text forms, the symmetries and the console display.
#pragma once

#include "engine/board/bit.h"

#include <cstdio>

enum Colour { BLACK = 0, WHITE = 1, EMPTY = 2 };

enum : int { PASS = 64, NOMOVE = 65 };

struct Board {
	u64 player;   // discs of the side to move
	u64 opponent; // discs of the other side
};

inline constexpr u64 BOARD_INITIAL_PLAYER = 0x0000000810000000ULL;   // d5, e4
inline constexpr u64 BOARD_INITIAL_OPPONENT = 0x0000001008000000ULL; // d4, e5

// 1 << x for squares, 0 for PASS and NOMOVE so that playing a pass record
// with the ordinary play code only swaps the sides.
inline constexpr auto x_to_bit = [] {
	struct {
		u64 b[66];
		constexpr u64 operator[](int x) const { return b[x]; }
	} t{};
	for (int x = 0; x < 64; ++x) t.b[x] = 1ULL << x;
	return t;
}();

void board_init(Board* board);
int board_set(Board* board, const char* text);
void board_to_string(const Board* board, int colour, char* text);
void board_print(const Board* board, int colour, FILE* stream);

bool board_equal(const Board* a, const Board* b);
bool board_check(const Board* board);
void board_pass(Board* board);
bool board_must_pass(const Board* board);
bool board_is_game_over(const Board* board);
bool board_apply_game_move(Board* board, int x);

static inline int board_count_empties(const Board* board)
{
	return 64 - bit_count(board->player | board->opponent);
}

void board_symmetry(const Board* board, int s, Board* result);
int board_unique(const Board* board, Board* result);
int symmetry_square(int x, int s);
