// A set of (position, move) pairs, each kept under the canonical image of
// the position, so that a pair seen in any orientation is seen once.
#pragma once

#include "engine/board/board.h"
#include "engine/records/bucket_set.h"

struct MoveHashRecord {
	u64 player;
	u64 opponent;
	u64 x; // the move, moved by the board's canonical symmetry
};

struct MoveHash {
	BucketSet<MoveHashRecord> set;
};

void movehash_init(MoveHash* hash, int n_bits);
void movehash_delete(MoveHash* hash);
// Adds the pair; true when it was not there yet.
bool movehash_append(MoveHash* hash, const Board* board, int x);
