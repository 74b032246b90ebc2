// The discs a move turns over. The four line directions (horizontal,
// vertical, a1-h8 and h1-a8 diagonals) are worked on together, one per
// 64-bit lane, with shift amounts 1, 8, 9 and 7.
#pragma once

#include "engine/board/board.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

struct alignas(32) FlipRays {
	u64 lane[4];
};

// For each square and lane, the squares from it towards higher square
// numbers up to the board's edge. PASS and NOMOVE get empty rays, so their
// flips come out as 0 without a test.
inline constexpr auto flip_ray = [] {
	struct {
		FlipRays r[66];
		constexpr const FlipRays& operator[](int x) const { return r[x]; }
	} t{};
	const int step[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}}; // (column, row)
	for (int x = 0; x < 64; ++x) {
		for (int k = 0; k < 4; ++k) {
			int c = x % 8 + step[k][0], r = x / 8 + step[k][1];
			for (; 0 <= c && c < 8 && r < 8; c += step[k][0], r += step[k][1])
				t.r[x].lane[k] |= 1ULL << (c + 8 * r);
		}
	}
	return t;
}();

inline constexpr u64 FLIP_SHIFT[4] = {1, 8, 9, 7};
// Opponent discs are masked per lane so that a run can neither wrap around
// a row nor end on the border: a border disc can close a run but never be
// inside one.
inline constexpr u64 FLIP_MASK[4] = {0x7E7E7E7E7E7E7E7EULL, 0x00FFFFFFFFFFFF00ULL,
                                     0x007E7E7E7E7E7E00ULL, 0x007E7E7E7E7E7E00ULL};

#if defined(__AVX2__)

static inline u64 flip(int x, u64 player, u64 opponent)
{
	const __m256i zero = _mm256_setzero_si256();
	const __m256i shift = _mm256_set_epi64x(7, 9, 8, 1);
	const __m256i shift2 = _mm256_add_epi64(shift, shift);
	const __m256i mask = _mm256_set_epi64x(FLIP_MASK[3], FLIP_MASK[2], FLIP_MASK[1], FLIP_MASK[0]);
	const __m256i P = _mm256_set1_epi64x(static_cast<long long>(player));
	const __m256i O = _mm256_and_si256(_mm256_set1_epi64x(static_cast<long long>(opponent)), mask);
	const __m256i R = _mm256_load_si256(reinterpret_cast<const __m256i*>(flip_ray[x].lane));

	// Higher squares: the first ray square that is not an opponent disc is
	// the lowest set bit of R & ~O; if it is ours, everything of R below it
	// turns over.
	__m256i t = _mm256_andnot_si256(O, R);
	__m256i out = _mm256_and_si256(_mm256_and_si256(t, _mm256_sub_epi64(zero, t)), P);
	__m256i hi = _mm256_and_si256(R, _mm256_sub_epi64(out, _mm256_set1_epi64x(1)));
	hi = _mm256_andnot_si256(_mm256_cmpeq_epi64(out, zero), hi);

	// Lower squares: grow the opponent run below x by doubling (1, 2, 4, 6
	// squares: Othello runs are at most 6 long), then look one step past it.
	__m256i f = _mm256_and_si256(O, _mm256_srlv_epi64(_mm256_set1_epi64x(static_cast<long long>(x_to_bit[x])), shift));
	f = _mm256_or_si256(f, _mm256_and_si256(O, _mm256_srlv_epi64(f, shift)));
	const __m256i pre = _mm256_and_si256(O, _mm256_srlv_epi64(O, shift));
	f = _mm256_or_si256(f, _mm256_and_si256(pre, _mm256_srlv_epi64(f, shift2)));
	f = _mm256_or_si256(f, _mm256_and_si256(pre, _mm256_srlv_epi64(f, shift2)));
	out = _mm256_and_si256(_mm256_srlv_epi64(f, shift), P);
	const __m256i lo = _mm256_andnot_si256(_mm256_cmpeq_epi64(out, zero), f);

	const __m256i all = _mm256_or_si256(hi, lo);
	__m128i r = _mm_or_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
	r = _mm_or_si128(r, _mm_unpackhi_epi64(r, r));
	return static_cast<u64>(_mm_cvtsi128_si64(r));
}

#else

static inline u64 flip(int x, u64 player, u64 opponent)
{
	u64 flipped = 0;
	for (int k = 0; k < 4; ++k) {
		const u64 s = FLIP_SHIFT[k], O = opponent & FLIP_MASK[k], R = flip_ray[x].lane[k];
		const u64 t = R & ~O;
		u64 out = lowest_bit(t) & player;
		flipped |= (R & (out - 1)) & (0 - static_cast<u64>(out != 0));

		u64 f = O & (x_to_bit[x] >> s);
		f |= O & (f >> s);
		const u64 pre = O & (O >> s);
		f |= pre & (f >> (2 * s));
		f |= pre & (f >> (2 * s));
		out = (f >> s) & player;
		flipped |= f & (0 - static_cast<u64>(out != 0));
	}
	return flipped;
}

#endif

static inline u64 flip(int x, const Board* board)
{
	return flip(x, board->player, board->opponent);
}
