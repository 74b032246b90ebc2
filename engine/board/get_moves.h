// Legal moves: opponent runs adjacent to our discs are grown along each
// direction and the square one step past them is a candidate.
#pragma once

#include "engine/board/board.h"
#include "engine/board/lanes.h"

// The vertical lane needs no mask: a vertical shift past the first or last
// row falls out of the 64 bits instead of wrapping.
inline constexpr u64 MOVES_MASK[4] = {0x7E7E7E7E7E7E7E7EULL, 0xFFFFFFFFFFFFFFFFULL,
                                      0x7E7E7E7E7E7E7E7EULL, 0x7E7E7E7E7E7E7E7EULL};
inline constexpr u64 MOVES_SHIFT[4] = {1, 8, 9, 7};

#if defined(__AVX2__)

static inline u64 get_moves_lanes(Lanes P, Lanes opponent)
{
	const __m256i shift = _mm256_set_epi64x(7, 9, 8, 1);
	const __m256i shift2 = _mm256_add_epi64(shift, shift);
	const __m256i mask = _mm256_set_epi64x(MOVES_MASK[3], MOVES_MASK[2], MOVES_MASK[1], MOVES_MASK[0]);
	const __m256i O = _mm256_and_si256(opponent, mask);

	__m256i fl = _mm256_and_si256(O, _mm256_sllv_epi64(P, shift));
	__m256i fr = _mm256_and_si256(O, _mm256_srlv_epi64(P, shift));
	fl = _mm256_or_si256(fl, _mm256_and_si256(O, _mm256_sllv_epi64(fl, shift)));
	fr = _mm256_or_si256(fr, _mm256_and_si256(O, _mm256_srlv_epi64(fr, shift)));
	// Pairs of adjacent opponent discs, marked on the upper square of the
	// pair for the left shifts and on the lower one for the right shifts.
	const __m256i pl = _mm256_and_si256(O, _mm256_sllv_epi64(O, shift));
	const __m256i pr = _mm256_srlv_epi64(pl, shift);
	fl = _mm256_or_si256(fl, _mm256_and_si256(pl, _mm256_sllv_epi64(fl, shift2)));
	fr = _mm256_or_si256(fr, _mm256_and_si256(pr, _mm256_srlv_epi64(fr, shift2)));
	fl = _mm256_or_si256(fl, _mm256_and_si256(pl, _mm256_sllv_epi64(fl, shift2)));
	fr = _mm256_or_si256(fr, _mm256_and_si256(pr, _mm256_srlv_epi64(fr, shift2)));
	const __m256i m = _mm256_or_si256(_mm256_sllv_epi64(fl, shift), _mm256_srlv_epi64(fr, shift));
	return lanes_reduce(_mm256_andnot_si256(_mm256_or_si256(P, opponent), m));
}

static inline u64 get_moves(u64 player, u64 opponent)
{
	return get_moves_lanes(lanes_set(player), lanes_set(opponent));
}

#else

static inline u64 get_moves(u64 player, u64 opponent)
{
	u64 moves = 0;
	for (int k = 0; k < 4; ++k) {
		const u64 s = MOVES_SHIFT[k], O = opponent & MOVES_MASK[k];
		u64 fl = O & (player << s), fr = O & (player >> s);
		fl |= O & (fl << s);
		fr |= O & (fr >> s);
		const u64 pl = O & (O << s), pr = pl >> s;
		fl |= pl & (fl << (2 * s));
		fr |= pr & (fr >> (2 * s));
		fl |= pl & (fl << (2 * s));
		fr |= pr & (fr >> (2 * s));
		moves |= (fl << s) | (fr >> s);
	}
	return moves & ~(player | opponent);
}

static inline u64 get_moves_lanes(Lanes player, Lanes opponent)
{
	return get_moves(player, opponent);
}

#endif

static inline int get_mobility(u64 player, u64 opponent)
{
	return bit_count(get_moves(player, opponent));
}

static inline bool can_move(u64 player, u64 opponent)
{
	return get_moves(player, opponent) != 0;
}
