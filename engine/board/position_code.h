// The 64-bit position code and the random key tables drawn at start-up.
#pragma once

#include "engine/board/board.h"

// Keys by byte position (8 bytes of the side to move, then 8 of the
// opponent) and byte value.
extern u64 hash_code_table[16][256];
// Keys of the game records, by square and then by ply.
extern u64 hash_move_table[64][60];

void hash_code_init();
void hash_move_init();

static inline u64 position_hash(const Board* board)
{
	u64 h = 0;
	u64 p = board->player, o = board->opponent;
	for (int i = 0; i < 8; ++i, p >>= 8, o >>= 8) h ^= hash_code_table[i][p & 0xFF] ^ hash_code_table[i + 8][o & 0xFF];
	return h;
}
