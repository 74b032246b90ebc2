#include "engine/board/random.h"

static constexpr u64 MASK48 = (1ULL << 48) - 1;

static inline u64 random_step(u64 x)
{
	return (0x5DEECE66DULL * x + 11) & MASK48;
}

void random_seed(Random* random, u64 seed)
{
	random->x = seed & MASK48;
}

// The upper 32 of the 48 state bits are the good ones: two steps make one
// 64-bit number.
u64 random_get(Random* random)
{
	const u64 x1 = random_step(random->x);
	const u64 x2 = random_step(x1);
	random->x = x2;
	return (x1 >> 16) << 32 | (x2 >> 16);
}
