/*
 * Measures how well search scores predict final scores. Each game of a WThor base is replayed to
 * the base's depth and searched there, and the pair (search score, true score) is tallied in a
 * 129×65 table. The table is then printed with row and column mean, error, bias and precision,
 * summarised by regression lines, and drawn as a PPM heat map.
 */
#include "engine/records/weval.h"

#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/records/wthor.h"
#include "engine/search/search.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// count[search score + 64][(true score + 64) / 2]
struct EvalTable {
	long long count[129][65] = {};
};

// half is n/2 rounded up, and the first search score whose running count reaches it is the median.
// For even n, an exact hit adds 0.5: counts 2 at -2 and 2 at 0 give -1.5. An empty column gives
// -63.5.
double column_median(const EvalTable& t, int column, long long n)
{
	long long running = 0;
	const long long half = n % 2 ? (n + 1) / 2 : n / 2;
	for (int s = 0; s < 129; ++s) {
		running += t.count[s][column];
		if (running >= half) return s - 64 + (n % 2 == 0 && running == half ? 0.5 : 0.0);
	}
	return 0.0;
}

void print_table(const EvalTable& t)
{
	for (int c = 0; c < 65; ++c) std::printf("; %d", 2 * c - 64);
	std::printf("; total; mean; error; bias; precision");
	for (int s = 0; s < 129; ++s) {
		const int e = s - 64;
		std::printf("\n%d", e);
		long long n = 0;
		double sum = 0, squares = 0;
		for (int c = 0; c < 65; ++c) {
			const long long k = t.count[s][c];
			const int truth = 2 * c - 64;
			std::printf("; %lld", k);
			n += k;
			sum += static_cast<double>(k) * truth;
			squares += static_cast<double>(k) * (e - truth) * (e - truth);
		}
		// An empty row prints only a zero count.
		if (n == 0) {
			std::printf("; 0");
			continue;
		}
		// error is the root mean square of (search - true) with an n-1 divisor. precision is what
		// remains after removing bias, sqrt(error² - bias²).
		const double mean = sum / n, error = std::sqrt(squares / (n - 1)), bias = e - mean;
		if (n >= 6) std::printf("; %lld; %.2f; %.2f; %.2f; %.2f", n, mean, error, bias, std::sqrt(error * error - bias * bias));
		else std::printf("; %lld; %.2f; %.2f", n, mean, error);
	}
	std::printf("\ntotal");
	long long total = 0;
	double column_n[65], mean[65], error[65];
	for (int c = 0; c < 65; ++c) {
		long long n = 0;
		double sum = 0, squares = 0;
		for (int s = 0; s < 129; ++s) {
			const long long k = t.count[s][c];
			n += k;
			sum += static_cast<double>(k) * (s - 64);
			squares += static_cast<double>(k) * (s - 64 - (2 * c - 64)) * (s - 64 - (2 * c - 64));
		}
		std::printf("; %lld", n);
		total += n;
		column_n[c] = static_cast<double>(n);
		mean[c] = sum / n;
		error[c] = std::sqrt(squares / (n - 1));
	}
	std::printf("; %lld\n", total);
	const auto row = [&](const char* label, auto value) {
		std::printf("%s", label);
		for (int c = 0; c < 65; ++c) std::printf("; %.2f", value(c));
		std::printf("\n");
	};
	row("mean", [&](int c) { return mean[c]; });
	row("median", [&](int c) { return column_median(t, c, static_cast<long long>(column_n[c])); });
	row("error", [&](int c) { return error[c]; });
	row("bias", [&](int c) { return (2 * c - 64) - mean[c]; });
	row("precision", [&](int c) {
		const double bias = (2 * c - 64) - mean[c];
		return std::sqrt(error[c] * error[c] - bias * bias);
	});
}

void print_statistics(const EvalTable& t)
{
	// Accumulates weighted sums for the means, population deviations and covariance of search
	// score and true score. The correlation is r = cov / (s_eval × s_score).
	double n = 0, se = 0, ss = 0, se2 = 0, ss2 = 0, ses = 0;
	for (int s = 0; s < 129; ++s)
		for (int c = 0; c < 65; ++c) {
			const double k = static_cast<double>(t.count[s][c]), e = s - 64, truth = 2 * c - 64;
			n += k, se += k * e, ss += k * truth, se2 += k * e * e, ss2 += k * truth * truth, ses += k * e * truth;
		}
	const double m_eval = se / n, m_score = ss / n;
	const double s_eval = std::sqrt(se2 / n - m_eval * m_eval), s_score = std::sqrt(ss2 / n - m_score * m_score);
	const double cov = ses / n - m_eval * m_score;
	std::printf("statistics summary\n");
	std::printf("n  = %.0f\n", n);
	std::printf("m_eval  = %.6f; m_score = %.6f\n", m_eval, m_score);
	std::printf("s_eval = %.6f; s_score = %.6f; cov = %.6f\n", s_eval, s_score, cov);
	const double r = cov / (s_score * s_eval);
	double a = std::sqrt(cov) / s_eval;
	std::printf("score = %.6f * eval + %.6f; r = %.6f; r2 = %.6f (regression)\n", a, m_score - a * m_eval, r, r * r);
	a = s_score / s_eval;
	std::printf("score = %.6f * eval + %.6f;(correlation)\n", a, m_score - a * m_eval);
	a = std::sqrt(cov) / s_score;
	std::printf("eval = %.6f * score + %.6f;(regression)\n", a, m_eval - a * m_score);
	a = s_eval / s_score;
	std::printf("eval = %.6f * score + %.6f;(correlation)\n\n", a, m_eval - a * m_score);
}

// Index 0 white, then magenta to blue, blue to green, green to yellow,
// yellow to red as the counts grow.
void palette(int i, int rgb[3])
{
	// Each band takes 63 steps of 4. For example, 64 is pure blue, 128 pure green and 255 is (255,
	// 3, 0).
	if (i == 0) rgb[0] = rgb[1] = rgb[2] = 255;
	else if (i < 64) rgb[0] = 251 - 4 * (i - 1), rgb[1] = 0, rgb[2] = 255;
	else if (i < 128) rgb[0] = 0, rgb[1] = 4 * (i - 64), rgb[2] = 255 - 4 * (i - 64);
	else if (i < 192) rgb[0] = 4 * (i - 128), rgb[1] = 255, rgb[2] = 0;
	else rgb[0] = 255, rgb[1] = 255 - 4 * (i - 192), rgb[2] = 0;
}

void write_picture(const EvalTable& t, const char* path)
{
	FILE* f = std::fopen(path, "w");
	if (f == nullptr) {
		report_warning("cannot open ppm file %s\n", path);
		return;
	}
	// most starts at 1 so that an empty table never divides by zero.
	long long most = 1;
	for (const auto& row : t.count)
		for (const long long k : row) most = k > most ? k : most;
	// 516 = 129 search scores × 4 pixels wide, and 520 = 65 true scores × 8 pixels high.
	std::fprintf(f, "P3\n%d %d\n%d\n", 516, 520, 255);
	for (int y = 0; y < 520; ++y) {
		const int c = 64 - y / 8; // true score +64 at the top
		for (int x = 0; x < 516; ++x) {
			const long long k = t.count[x / 4][c];
			int index = static_cast<int>(std::lround(static_cast<double>(k) * 255.0 / static_cast<double>(most)));
			// Small non-zero counts are kept at index 1 or above, so they never show as white like
			// empty cells.
			if (k > 0 && index < 1) index = 1;
			int rgb[3];
			palette(index, rgb);
			std::fprintf(f, "%d %d %d  ", rgb[0], rgb[1], rgb[2]);
		}
		std::fputc('\n', f);
	}
	std::fclose(f);
}

} // namespace

void weval(Search* search, const char* file)
{
	WThorBase base;
	wthor_init(&base);
	wthor_load(&base, file);
	// The table is about 67 KB of counters, so it is allocated on the heap.
	auto* table = new EvalTable;
	const int depth = base.header.depth;
	for (int i = 0; i < base.n_games; ++i) {
		Board board;
		int player;
		wthor_replay(&base.game[i], depth, &board, &player);
		// Skips games whose replay stops before the base's depth, unless the game is already over.
		if (board_count_empties(&board) != depth && !board_is_game_over(&board)) continue;
		// Converted by 2s - 64, so 40 gives +16, then negated for white so that the value is from
		// the mover's side.
		int truth = 2 * base.game[i].theoretical_score - 64;
		if (player == WHITE) truth = -truth;
		if (truth < -64 || truth > 64) continue;
		search_set_board(search, &board, player);
		search_set_level(search, options.level, search->n_empties);
		search->options.verbosity = 0;
		search_go(search);
		int e = search->result->score;
		// The search score is clamped to ±64 to stay inside the 129 rows.
		e = e < -64 ? -64 : e > 64 ? 64 : e;
		// True scores are always even, so each one has its own column: +16 goes to column 40.
		++table->count[e + 64][(truth + 64) / 2];
	}
	print_table(*table);
	print_statistics(*table);
	write_picture(*table, "weval.ppm");
	delete table;
	wthor_free(&base);
}
