// The program's random source: a 48-bit linear congruential generator
// (multiplier 0x5DEECE66D, increment 11). Each user keeps its own state.
#pragma once

#include "engine/board/bit.h"

struct Random {
	u64 x; // 48-bit state
};

inline constexpr u64 RANDOM_DEFAULT_SEED = 0x5DEECE66DULL;

void random_seed(Random* random, u64 seed);
u64 random_get(Random* random);

// A square of a non-empty set, drawn at random: a random move is
// random_square(random, moves).
static inline int random_square(Random* random, u64 set)
{
	return nth_bit(set, random_get(random) % static_cast<u64>(bit_count(set)));
}
