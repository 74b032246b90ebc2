/*
 * Adds a (position, move) pair under the canonical board from board_unique. The move square goes
 * through the same symmetry, and the set is keyed by that board's hash.
 */
#include "engine/records/move_hash.h"

#include "engine/board/position_code.h"

void movehash_init(MoveHash* hash, int n_bits)
{
	bucketset_init(&hash->set, n_bits, "move", "movehash_init", "movearray_append");
}

void movehash_delete(MoveHash* hash)
{
	bucketset_free(&hash->set);
}

bool movehash_append(MoveHash* hash, const Board* board, int x)
{
	Board u;
	const int s = board_unique(board, &u);
	const MoveHashRecord record = {u.player, u.opponent, static_cast<u64>(symmetry_square(x, s))};
	return bucketset_add(&hash->set, &record, position_hash(&u));
}
