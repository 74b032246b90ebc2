// The engine as the learning tools run it.
#pragma once

// Quiet searches on one thread, with transposition tables of 2^hash_bits
// entries, and the level table ready.
void learn_engine_setup(int hash_bits);

struct Board;
struct Search;
// The score of a full-width search of `board` to `depth`, from empty tables
// (so that the score does not depend on what was searched before).
int learn_depth_score(Search* search, const Board& board, int depth);
