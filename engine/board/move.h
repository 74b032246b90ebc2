// Moves, move lists and the text form of moves.
#pragma once

#include "engine/board/board.h"

#include <cstdio>

struct Move {
	u64 flipped;       // discs the move turns over; 0 for a pass
	int x;             // move code
	int score;         // ordering or book score, written by the list's user
	unsigned int cost; // written by the search, 0 when generated
	Move* next;
};

// move[0] heads a list linked through `next`; generated moves fill move[1]
// onwards, so users can reorder or unlink moves by relinking without moving
// the records. Positions of real games have at most 33 moves, but a board
// set from text can have more (35 and up): one entry per square keeps any
// board safe.
inline constexpr int MOVELIST_SIZE = 65;
struct MoveList {
	Move move[MOVELIST_SIZE];
	int n_moves;
};

void board_get_move(const Board* board, int x, Move* move);
void movelist_get_moves(MoveList* movelist, const Board* board);
// Unlinks move x; false when the list does not hold it.
bool movelist_exclude(MoveList* movelist, int x);

static inline void board_play(Board* board, const Move* move)
{
	const u64 p = board->player;
	board->player = board->opponent ^ move->flipped;
	board->opponent = p ^ (move->flipped | x_to_bit[move->x]);
}

char* move_to_string(int x, int colour, char* text);
void move_print(int x, int colour, FILE* stream);
int string_to_coordinate(const char* text);
const char* parse_move(const char* text, const Board* board, Move* move);
