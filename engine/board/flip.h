// The discs a move turns over. The four line directions (horizontal,
// vertical, a1-h8 and h1-a8 diagonals) are worked on together, one per
// 64-bit lane, with shift amounts 1, 8, 9 and 7.
#pragma once

#include "engine/board/board.h"
#include "engine/board/lanes.h"

#include <initializer_list>

struct alignas(32) FlipRays {
	u64 lane[4];
};

// For each square and lane, the squares from it up to the board's edge:
// `up` towards higher square numbers, `down` towards lower ones. PASS and
// NOMOVE get empty rays, so their flips come out as 0 without a test.
inline constexpr auto flip_ray = [] {
	struct {
		FlipRays up[66];
		FlipRays down[66];
	} t{};
	const int step[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}}; // (column, row)
	for (int x = 0; x < 64; ++x) {
		for (int k = 0; k < 4; ++k) {
			for (const int sense : {1, -1}) {
				const int dc = sense * step[k][0], dr = sense * step[k][1];
				u64& ray = (sense > 0 ? t.up : t.down)[x].lane[k];
				for (int c = x % 8 + dc, r = x / 8 + dr; 0 <= c && c < 8 && 0 <= r && r < 8; c += dc, r += dr)
					ray |= 1ULL << (c + 8 * r);
			}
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

// Each sense of a lane finds the first square past x that is not a (masked)
// opponent disc; when that square is ours, the ray squares before it turn
// over. Upwards it is the lowest set bit of R & ~O, isolated by t & -t.
// Downwards it is the highest set bit: smearing t down by 1, 2 and 4 steps
// covers every ray square below it, so it alone is left out of the smear
// shifted one step further. The downward flips, the ray squares above the
// outflanking disc o, are then D & -(2o), which is 0 when o is 0.
#if defined(__AVX2__)

// The flips in every lane, from the side to move's and the opponent's lanes.
static inline Lanes flip_lanes(int x, Lanes P, Lanes opponent)
{
	const __m256i zero = _mm256_setzero_si256();
	const __m256i shift = _mm256_set_epi64x(7, 9, 8, 1);
	const __m256i shift2 = _mm256_add_epi64(shift, shift);
	const __m256i shift4 = _mm256_add_epi64(shift2, shift2);
	const __m256i mask = _mm256_set_epi64x(FLIP_MASK[3], FLIP_MASK[2], FLIP_MASK[1], FLIP_MASK[0]);
	const __m256i O = _mm256_and_si256(opponent, mask);
	const __m256i U = _mm256_load_si256(reinterpret_cast<const __m256i*>(flip_ray.up[x].lane));
	const __m256i D = _mm256_load_si256(reinterpret_cast<const __m256i*>(flip_ray.down[x].lane));

	__m256i t = _mm256_andnot_si256(O, U);
	__m256i out = _mm256_and_si256(_mm256_and_si256(t, _mm256_sub_epi64(zero, t)), P);
	__m256i up = _mm256_and_si256(U, _mm256_sub_epi64(out, _mm256_set1_epi64x(1)));
	up = _mm256_andnot_si256(_mm256_cmpeq_epi64(out, zero), up);

	t = _mm256_andnot_si256(O, D);
	__m256i smear = _mm256_or_si256(t, _mm256_srlv_epi64(t, shift));
	smear = _mm256_or_si256(smear, _mm256_srlv_epi64(smear, shift2));
	smear = _mm256_or_si256(smear, _mm256_srlv_epi64(smear, shift4));
	out = _mm256_and_si256(_mm256_andnot_si256(_mm256_srlv_epi64(smear, shift), t), P);
	const __m256i down = _mm256_and_si256(D, _mm256_sub_epi64(zero, _mm256_add_epi64(out, out)));

	return lanes_or_across(_mm256_or_si256(up, down));
}

static inline u64 flip(int x, u64 player, u64 opponent)
{
	return lanes_get(flip_lanes(x, lanes_set(player), lanes_set(opponent)));
}

#else

static inline u64 flip(int x, u64 player, u64 opponent)
{
	u64 flipped = 0;
	for (int k = 0; k < 4; ++k) {
		const u64 s = FLIP_SHIFT[k], O = opponent & FLIP_MASK[k];
		const u64 U = flip_ray.up[x].lane[k], D = flip_ray.down[x].lane[k];

		u64 t = U & ~O;
		u64 out = lowest_bit(t) & player;
		flipped |= (U & (out - 1)) & (0 - static_cast<u64>(out != 0));

		t = D & ~O;
		u64 smear = t | (t >> s);
		smear |= smear >> (2 * s);
		smear |= smear >> (4 * s);
		out = t & ~(smear >> s) & player;
		flipped |= D & (0 - 2 * out);
	}
	return flipped;
}

static inline Lanes flip_lanes(int x, Lanes player, Lanes opponent)
{
	return flip(x, player, opponent);
}

#endif

static inline u64 flip(int x, const Board* board)
{
	return flip(x, board->player, board->opponent);
}
