// Bit helpers shared by the board code. Everything here is a single
// instruction on x86-64-v3 and a short branch-free sequence on baseline
// x86-64, so the two builds give identical answers at different speeds.
#pragma once

#include <cstdint>

using u64 = std::uint64_t;

static inline int bit_count(u64 b)
{
#if defined(__POPCNT__)
	return __builtin_popcountll(b);
#else
	// SWAR count: sum bits in pairs, nibbles, then bytes, and let the
	// multiply add the eight byte sums into the top byte.
	b = b - ((b >> 1) & 0x5555555555555555ULL);
	b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
	b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
	return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
#endif
}

// Index of the lowest set bit; b must not be 0.
static inline int first_bit(u64 b)
{
	return __builtin_ctzll(b);
}

// The n-th set bit of a mask, counting from the lowest (n below the count).
static inline int nth_bit(u64 b, u64 n)
{
	for (; n; --n) b &= b - 1;
	return first_bit(b);
}

static inline u64 lowest_bit(u64 b)
{
	return b & (0 - b);
}

// Row r becomes row 7 - r.
static inline u64 vertical_mirror(u64 b)
{
	return __builtin_bswap64(b);
}

// Column c becomes column 7 - c: reverse the bits of every byte by
// swapping halves, then quarters, then neighbours.
static inline u64 horizontal_mirror(u64 b)
{
	b = ((b >> 1) & 0x5555555555555555ULL) | ((b & 0x5555555555555555ULL) << 1);
	b = ((b >> 2) & 0x3333333333333333ULL) | ((b & 0x3333333333333333ULL) << 2);
	b = ((b >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((b & 0x0F0F0F0F0F0F0F0FULL) << 4);
	return b;
}

// Square (c, r) becomes (r, c). Each delta swap exchanges the bits selected
// by the mask with those `delta` places above them: first the 1x1 cells
// inside 2x2 blocks, then 2x2 cells inside 4x4 blocks, then the 4x4 halves.
static inline u64 transpose(u64 b)
{
	u64 t;
	t = (b ^ (b >> 7)) & 0x00AA00AA00AA00AAULL;
	b ^= t ^ (t << 7);
	t = (b ^ (b >> 14)) & 0x0000CCCC0000CCCCULL;
	b ^= t ^ (t << 14);
	t = (b ^ (b >> 28)) & 0x00000000F0F0F0F0ULL;
	b ^= t ^ (t << 28);
	return b;
}
