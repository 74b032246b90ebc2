// A bitboard copied into the four 64-bit lanes of a vector, one lane per
// line direction. Boards that stay in lanes between a flip and the next
// move generation skip the round trip through a general register.
// Without AVX2 a lane set is the bitboard itself.
#pragma once

#include "engine/board/bit.h"

#if defined(__AVX2__)
#include <immintrin.h>

using Lanes = __m256i;

static inline Lanes lanes_set(u64 b)
{
	return _mm256_set1_epi64x(static_cast<long long>(b));
}

static inline u64 lanes_get(Lanes l)
{
	return static_cast<u64>(_mm_cvtsi128_si64(_mm256_castsi256_si128(l)));
}

static inline Lanes lanes_xor(Lanes a, Lanes b)
{
	return _mm256_xor_si256(a, b);
}

static inline Lanes lanes_or(Lanes a, Lanes b)
{
	return _mm256_or_si256(a, b);
}

// Every lane becomes the OR of the four.
static inline Lanes lanes_or_across(Lanes a)
{
	a = _mm256_or_si256(a, _mm256_permute4x64_epi64(a, 0x4E));
	return _mm256_or_si256(a, _mm256_shuffle_epi32(a, 0x4E));
}

// The OR of the four lanes as a bitboard.
static inline u64 lanes_reduce(Lanes a)
{
	__m128i r = _mm_or_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
	r = _mm_or_si128(r, _mm_unpackhi_epi64(r, r));
	return static_cast<u64>(_mm_cvtsi128_si64(r));
}

#else

using Lanes = u64;

static inline Lanes lanes_set(u64 b)
{
	return b;
}

static inline u64 lanes_get(Lanes l)
{
	return l;
}

static inline Lanes lanes_xor(Lanes a, Lanes b)
{
	return a ^ b;
}

static inline Lanes lanes_or(Lanes a, Lanes b)
{
	return a | b;
}

#endif
