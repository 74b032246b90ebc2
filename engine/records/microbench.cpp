/*
 * Times a few board operations in CPU cycles, read from the time-stamp counter. For each of the 64
 * squares, time_operation empties that square of a full board, warms up with a thousand calls,
 * then times a million. It subtracts the cost of reading the counter and prints the minimum, mean,
 * deviation and maximum over the squares.
 */
#include "engine/records/microbench.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/search/endgame.h"

#include <cmath>
#include <cstdio>
#include <x86intrin.h>

// Keeps a result alive without a memory store in the timed loop.
template <typename T>
static inline void keep(const T& value)
{
	// The empty assembly takes the value in a register, so the compiler must compute it but stores
	// nothing.
	asm volatile("" : : "r"(value));
}

struct MicroStats {
	double min, max, sum, sum2;
};

// Cycles per call of `op` on each board with one square emptied.
template <typename Op>
static void time_operation(const char* name, const Board* full, long long overhead, int calls, bool print_v, Op op)
{
	MicroStats s = {1e30, 0, 0, 0};
	for (int x = 0; x < 64; ++x) {
		Board b = *full;
		b.player &= ~x_to_bit[x];
		b.opponent &= ~x_to_bit[x];
		int v = 0;
		for (int i = 0; i < 1000; ++i) v += op(&b, x);
		const unsigned long long start = __rdtsc();
		for (int i = 0; i < 1000000; ++i) {
			v += op(&b, x);
			keep(b.player);
		}
		const unsigned long long end = __rdtsc();
		// With 3,000,000 cycles, no overhead and one call per op, this gives 3.0. The mobility
		// timing passes calls = 2 for its two calls.
		const double t = (static_cast<double>(end - start) - static_cast<double>(overhead)) / (1000000.0 * calls);
		keep(v);
		if (options.verbose > 1) {
			if (print_v) std::printf("v = %d\n", v);
			char text[4];
			std::printf("%s: %s %.1f clicks;\n", name, move_to_string(x, WHITE, text), t);
		}
		s.min = t < s.min ? t : s.min;
		s.max = t > s.max ? t : s.max;
		s.sum += t;
		s.sum2 += t * t;
	}
	// The variance is clamped at zero against rounding.
	const double mean = s.sum / 64, deviation = std::sqrt(std::fmax(0.0, s.sum2 / 64 - mean * mean));
	std::printf("%s:  %.2f < %.2f +/- %.2f < %.2f\n", name, s.min, mean, deviation, s.max);
	std::fflush(stdout);
}

void microbench()
{
	std::printf("The unit of the results is CPU cycles\n");
	Board board;
	board_set(&board, "OOOOOOOOOXXXXXXOOXXXXXXOOXXXXXXOOXXXXXXOOXXXXXXOOXXXXXXOOOOOOOOO O");
	const unsigned long long a = __rdtsc();
	// The overhead is the number of cycles between two back-to-back counter reads.
	const long long overhead = static_cast<long long>(__rdtsc() - a);
	time_operation("board_get_move", &board, overhead, 1, false, [](Board* b, int x) {
		Move m;
		board_get_move(b, x, &m);
		return static_cast<int>(m.flipped);
	});
	time_operation("count_last_flip", &board, overhead, 1, false, [](Board* b, int x) { return last_flips(b->player, x); });
	time_operation("board_score_1", &board, overhead, 1, false, [](Board* b, int x) { return score_last_move(0, x, b); });
	time_operation("mobility", &board, 0, 2, true,
	               [](Board* b, int) { return get_mobility(b->player, b->opponent) + get_mobility(b->opponent, b->player); });
	time_operation("stability", &board, overhead, 1, true, [](Board* b, int) { return get_stability(b->player, b->opponent); });
}
