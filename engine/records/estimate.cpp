// Random walks over the game tree: Knuth's estimate of its size, and a
// search for positions with many legal moves.
#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/board/random.h"
#include "engine/control/util.h"
#include "engine/records/perft.h"

#include <cmath>
#include <cstdio>

// A game has at most 60 moves and, between two of them, one pass.
static constexpr int WALK_MAX = 128;

// Gives the mean of n samples and its standard error, sqrt(|mean of squares - mean²| / n); fabs
// keeps rounding from making the variance negative.
static void mean_and_error(double sum, double sum2, double n, double* mean, double* error)
{
	*mean = sum / n;
	*error = std::sqrt(std::fabs(sum2 / n - *mean * *mean) / n);
}

void estimate_games(const Board* board, long long trials)
{
	// Sums over walks, by node index: S and Q hold est[k] and its square, E counts the walks
	// ending at node k, and W and V hold those walks' final estimate and its square. All are reset
	// on every call.
	static double S[WALK_MAX + 1], Q[WALK_MAX + 1], E[WALK_MAX + 1], W[WALK_MAX + 1], V[WALK_MAX + 1];
	for (int k = 0; k <= WALK_MAX; ++k) S[k] = Q[k] = E[k] = W[k] = V[k] = 0.0;
	double s_all = 0, q_all = 0, w_all = 0, v_all = 0;

	board_print(board, BLACK, stdout);
	Random r;
	random_seed(&r, static_cast<u64>(real_clock()));
	const long long start = cpu_clock();

	for (long long t = 0; t < trials; ++t) {
		// est[k]: product of the branching factors of nodes 1 ... k (a pass
		// counts 1); est[K] = 0 marks the node where the game ends.
		double est[WALK_MAX + 2];
		est[0] = 1.0;
		int k = 1;
		Board b = *board;
		for (;; ++k) {
			const u64 moves = get_moves(b.player, b.opponent);
			if (moves == 0) {
				if (!can_move(b.opponent, b.player)) {
					est[k] = 0.0;
					break;
				}
				est[k] = est[k - 1];
				board_pass(&b);
			} else {
				// A branching node multiplies in its move count, so 4 moves and then 3 give est[1]
				// = 4 and est[2] = 12.
				est[k] = est[k - 1] * bit_count(moves);
				const int x = random_square(&r, moves);
				const u64 f = flip(x, &b);
				// The move is applied by hand: the flipped discs and the square go to the mover,
				// the flips leave the opponent, and the sides swap.
				b = {b.opponent ^ f, b.player ^ (f | x_to_bit[x])};
			}
		}
		// The product of branching factors along the path, leaving out the final 0, estimates the
		// number of games.
		const double w = est[k - 1];
		for (int i = 1; i < k; ++i) {
			S[i] += est[i], Q[i] += est[i] * est[i];
			s_all += est[i], q_all += est[i] * est[i];
		}
		E[k] += 1, W[k] += w, V[k] += w * w;
		w_all += w, v_all += w * w;
	}

	// Every depth divides by all trials, since a walk that ended earlier adds zero there; zero
	// trials divide by 1.
	const double n = static_cast<double>(trials > 0 ? trials : 1);
	double mean, error;
	for (int k = 1; k <= WALK_MAX && (S[k] != 0 || E[k] != 0); ++k) {
		mean_and_error(S[k], Q[k], n, &mean, &error);
		std::printf("%2d: %e +/- %e; ", k, mean, error);
		if (E[k] != 0) {
			mean_and_error(W[k], V[k], n, &mean, &error);
			std::printf("%e +/- %e;", mean, error);
		}
		std::putchar('\n');
	}
	double w_mean, w_error;
	mean_and_error(s_all, q_all, n, &mean, &error);
	mean_and_error(w_all, v_all, n, &w_mean, &w_error);
	std::printf("Total %e +/- %e: %e +/- %e en", mean, error, w_mean, w_error);
	time_print(cpu_clock() - start, false, stdout);
	std::putchar('\n');
}

void seek_mobility(const Board* board, int seconds)
{
	int best = get_mobility(board->player, board->opponent);
	int best_empty = board_count_empties(board);
	Random r;
	random_seed(&r, static_cast<u64>(real_clock()));
	const long long start = cpu_clock();
	unsigned long long t = 0;

	while (cpu_clock() - start < 1000LL * seconds) {
		for (int batch = 0; batch < 10000; ++batch) {
			++t;
			Board b = *board;
			int path[WALK_MAX];
			int depth = 1;
			while (depth < WALK_MAX) {
				const int empties = board_count_empties(&b);
				// Mobility cannot exceed the empty squares, so once the best count reaches them,
				// no later position of this walk can beat it, not even on a tie.
				if (best >= empties) break;
				const u64 moves = get_moves(b.player, b.opponent);
				if (moves == 0) {
					if (!can_move(b.opponent, b.player)) break;
					board_pass(&b);
					// Passes are kept in the path so the printed line shows them.
					path[depth++ - 1] = PASS;
					continue;
				}
				const int m = bit_count(moves);
				// Ties go to the position with more empty squares, which is reached earlier in a
				// game.
				if (m > best || (m == best && best_empty < empties)) {
					best = m, best_empty = empties;
					std::printf("\n after %llu trials:\n\n", t);
					board_print(&b, depth % 2, stdout);
					for (int i = 1; i < depth; ++i) {
						move_print(path[i - 1], i % 2, stdout);
						std::putchar(' ');
					}
					std::putchar('\n');
					std::fflush(stdout);
				}
				// Edges stay empty, which leaves the most room for moves.
				const u64 inner = moves & BOARD_6X6;
				// The walk ends when every legal move is on the edge.
				if (inner == 0) break;
				const int x = random_square(&r, inner);
				const u64 f = flip(x, &b);
				b = {b.opponent ^ f, b.player ^ (f | x_to_bit[x])};
				path[depth++ - 1] = x;
			}
		}
	}
}
