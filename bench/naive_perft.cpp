/*
 * Counts move sequences to a given depth with plain per-direction loops; a pass uses a ply, and a
 * game that ends before the last ply counts nothing.
 */
#include "bench/naive_perft.h"

using u64 = std::uint64_t;

namespace {

// Shift one step in direction d, dropping what leaves the board.
u64 shift(u64 b, int d)
{
	static const int amount[8] = {1, -1, 8, -8, 9, -9, 7, -7};
	static const u64 mask[8] = {0xFEFEFEFEFEFEFEFEULL, 0x7F7F7F7F7F7F7F7FULL, ~0ULL, ~0ULL,
	                            0xFEFEFEFEFEFEFEFEULL, 0x7F7F7F7F7F7F7F7FULL, 0x7F7F7F7F7F7F7F7FULL, 0xFEFEFEFEFEFEFEFEULL};
	// The masks clear bits that wrapped into the opposite column; vertical shifts lose theirs off
	// the ends of the word.
	return (amount[d] > 0 ? b << amount[d] : b >> -amount[d]) & mask[d];
}

u64 moves(u64 P, u64 O)
{
	u64 m = 0;
	for (int d = 0; d < 8; ++d) {
		u64 t = shift(P, d) & O;
		// One step plus five more covers the at most six opponent discs a line can hold.
		for (int i = 0; i < 5; ++i) t |= shift(t, d) & O;
		m |= shift(t, d);
	}
	return m & ~(P | O);
}

u64 flips(u64 move, u64 P, u64 O)
{
	u64 f = 0;
	for (int d = 0; d < 8; ++d) {
		u64 run = 0, t = shift(move, d);
		while (t & O) run |= t, t = shift(t, d);
		if (t & P) f |= run;
	}
	return f;
}

} // namespace

u64 naive_perft(u64 P, u64 O, int depth)
{
	u64 m = moves(P, O);
	if (depth == 1) return m ? static_cast<u64>(__builtin_popcountll(m)) : (moves(O, P) ? 1 : 0);
	if (m == 0) return moves(O, P) ? naive_perft(O, P, depth - 1) : 0;
	u64 n = 0;
	for (; m; m &= m - 1) {
		const u64 x = m & (0 - m), f = flips(x, P, O);
		n += naive_perft(O ^ f, P ^ f ^ x, depth - 1);
	}
	return n;
}
