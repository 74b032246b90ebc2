/*
 * Measures how far searches of different depths disagree on a set of boards, then fits the
 * engine's probcut error model to those spreads. probcut_measure searches every board at each
 * depth on several threads, which take boards through a shared atomic index. It then groups score
 * differences by empties, depth and verify depth into cells holding a mean and standard deviation.
 * probcut_fit minimises the count-weighted squared gap between the model's sigma and each cell's
 * through repeated Nelder-Mead runs. probcut_model_error reports the root mean square of those
 * same gaps.
 */
#include "tools/learn/probcut.h"

#include "engine/control/options.h"
#include "engine/eval/eval.h"
#include "engine/search/search.h"
#include "tools/learn/engine_setup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>

namespace {

// Scores of one board by depth; the exact one, when searched, at index
// `empties`.
struct DepthScores {
	int empties;
	// There are 61 slots, covering depths 0 to 60.
	std::array<int, 61> score;
	std::array<bool, 61> known;
};

DepthScores scores_of(Search* search, const Board& board, int max_depth, int exact_empties)
{
	DepthScores s{};
	s.empties = board_count_empties(&board);
	Eval eval;
	eval_build(&eval, &board);
	// Depth 0 is the static evaluation.
	s.score[0] = eval_score(&eval, s.empties), s.known[0] = true;
	// Depths stop below the empties. The exact score sits at index empties and is searched only
	// for boards with few enough empties. For example, 12 empties, max_depth 20 and exact_empties
	// 14 give depths 1 to 11, then 12 exact.
	for (int d = 1; d <= max_depth && d < s.empties; ++d) s.score[d] = learn_depth_score(search, board, d), s.known[d] = true;
	if (s.empties <= exact_empties) s.score[s.empties] = learn_depth_score(search, board, s.empties), s.known[s.empties] = true;
	return s;
}

struct Sums {
	long long n = 0;
	double sum = 0.0, squares = 0.0;
	void add(double x) { ++n, sum += x, squares += x * x; }
};

// Nelder-Mead on the six constants: the sigmas are a smooth function of
// them, but not a linear one.
template <typename F>
std::array<double, 6> minimise(F f, std::array<double, 6> x0)
{
	constexpr int N = 6;
	std::array<std::array<double, N>, N + 1> p;
	std::array<double, N + 1> y;
	for (int i = 0; i <= N; ++i) {
		p[i] = x0;
		// Each other vertex moves one coordinate by 20% of its value, and by at least 0.05.
		if (i > 0) p[i][i - 1] += std::max(0.05, std::fabs(x0[i - 1]) * 0.2);
		y[i] = f(p[i]);
	}
	for (int iteration = 0; iteration < 20000; ++iteration) {
		std::array<int, N + 1> order;
		for (int i = 0; i <= N; ++i) order[i] = i;
		std::sort(order.begin(), order.end(), [&](int a, int b) { return y[a] < y[b]; });
		const int best = order[0], worst = order[N], second = order[N - 1];
		// The search stops when the best and worst values agree to a relative 1e-12, or after
		// 20000 iterations.
		if (std::fabs(y[worst] - y[best]) < 1e-12 * (1.0 + std::fabs(y[best]))) break;
		std::array<double, N> centre{};
		for (int i = 0; i <= N; ++i)
			if (i != worst)
				for (int k = 0; k < N; ++k) centre[k] += p[i][k] / N;
		// A t of -1 reflects the worst vertex through the centroid of the others, -2 expands, and
		// -0.5 or 0.5 contract outside or inside.
		auto towards = [&](double t) {
			std::array<double, N> q;
			for (int k = 0; k < N; ++k) q[k] = centre[k] + t * (p[worst][k] - centre[k]);
			return q;
		};
		const std::array<double, N> reflected = towards(-1.0);
		const double yr = f(reflected);
		if (yr < y[best]) {
			const std::array<double, N> expanded = towards(-2.0);
			const double ye = f(expanded);
			if (ye < yr) p[worst] = expanded, y[worst] = ye;
			else p[worst] = reflected, y[worst] = yr;
		} else if (yr < y[second]) {
			p[worst] = reflected, y[worst] = yr;
		} else {
			const std::array<double, N> contracted = towards(yr < y[worst] ? -0.5 : 0.5);
			const double yc = f(contracted);
			if (yc < std::min(yr, y[worst])) {
				p[worst] = contracted, y[worst] = yc;
			} else {
				// When no step improves on the worst vertex, every vertex shrinks halfway toward
				// the best one.
				for (int i = 0; i <= N; ++i)
					if (i != best) {
						for (int k = 0; k < N; ++k) p[i][k] = p[best][k] + 0.5 * (p[i][k] - p[best][k]);
						y[i] = f(p[i]);
					}
			}
		}
	}
	return p[std::min_element(y.begin(), y.end()) - y.begin()];
}

ProbcutModel model_of(const std::array<double, 6>& x)
{
	return {x[0], x[1], x[2], x[3], x[4], x[5]};
}

constexpr long long MIN_CELL = 10;

double weighted_squares(const std::vector<ProbcutCell>& cells, const ProbcutModel& model, long long* n)
{
	double sum = 0.0;
	*n = 0;
	for (const ProbcutCell& c : cells) {
		// Cells of fewer than MIN_CELL pairs are ignored, both in the sum and in n.
		if (c.n < MIN_CELL) continue;
		const double d = probcut_model_sigma(model, c.empties, c.depth, c.verify) - c.sigma;
		sum += c.n * d * d;
		*n += c.n;
	}
	return sum;
}

} // namespace

std::vector<ProbcutCell> probcut_measure(const std::vector<Board>& boards, int max_depth, int exact_empties, int threads)
{
	learn_engine_setup(18);
	std::vector<DepthScores> scores(boards.size());
	std::atomic<size_t> next{0}, done{0};
	auto work = [&] {
		Search search;
		search_init(&search);
		// Each index goes to exactly one thread, and only that slot of scores is written.
		for (size_t i; (i = next++) < boards.size();) {
			scores[i] = scores_of(&search, boards[i], max_depth, exact_empties);
			const size_t k = ++done;
			if (k % 50 == 0 || k == boards.size()) std::fprintf(stderr, "\rprobcut: %zu of %zu positions searched", k, boards.size());
		}
		search_release(&search);
	};
	std::vector<std::thread> pool;
	// The calling thread also runs work, so threads includes it.
	for (int t = 1; t < threads; ++t) pool.emplace_back(work);
	work();
	for (std::thread& t : pool) t.join();
	std::fputc('\n', stderr);

	std::map<std::tuple<int, int, int>, Sums> sums;
	for (const DepthScores& s : scores) {
		// D runs up to empties so that the exact score, stored at index empties, is paired as
		// well.
		for (int D = 4; D <= s.empties; ++D) {
			if (!s.known[D]) continue;
			// Each depth is paired with its verify depth and with the evaluation. A pair whose
			// shallow depth is out of range or was not searched is skipped.
			for (const int V : {probcut_verify_depth(D, options.probcut_d), 0}) {
				if (V < 0 || V >= D || !s.known[V]) continue;
				sums[{s.empties, D, V}].add(s.score[D] - s.score[V]);
			}
		}
	}
	std::vector<ProbcutCell> cells;
	for (const auto& [key, s] : sums) {
		const double mean = s.sum / s.n;
		// The variance is clamped at zero against rounding error.
		const double variance = std::max(0.0, s.squares / s.n - mean * mean);
		cells.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), s.n, mean, std::sqrt(variance)});
	}
	return cells;
}

double probcut_model_error(const std::vector<ProbcutCell>& cells, const ProbcutModel& model)
{
	long long n;
	const double sum = weighted_squares(cells, model, &n);
	// The result is 0 when no cell has enough pairs.
	return n ? std::sqrt(sum / n) : 0.0;
}

ProbcutModel probcut_fit(const std::vector<ProbcutCell>& cells, const ProbcutModel& start)
{
	auto error = [&](const std::array<double, 6>& x) {
		long long n;
		// The sum is returned undivided: n depends only on the cells, so dividing would not move
		// the minimum.
		return weighted_squares(cells, model_of(x), &n);
	};
	std::array<double, 6> x = {start.empties, start.depth, start.verify, start.square, start.linear, start.constant};
	// Restarts from the last optimum shake the simplex out of the flat
	// valleys the scale shared by the x terms and the quadratic leaves.
	for (int round = 0; round < 8; ++round) x = minimise(error, x);
	return model_of(x);
}
