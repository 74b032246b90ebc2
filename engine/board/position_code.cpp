#include "engine/board/position_code.h"

#include "engine/board/random.h"

u64 hash_code_table[16][256];
u64 hash_move_table[64][60];

// Keys with few bits set make weak exclusive-or codes: draw again.
static void fill_keys(u64* keys, int n)
{
	Random r;
	random_seed(&r, RANDOM_DEFAULT_SEED);
	for (int i = 0; i < n; ++i) {
		do keys[i] = random_get(&r);
		while (bit_count(keys[i]) < 8);
	}
}

void hash_code_init()
{
	fill_keys(&hash_code_table[0][0], 16 * 256);
}

void hash_move_init()
{
	fill_keys(&hash_move_table[0][0], 64 * 60);
}
