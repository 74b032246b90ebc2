// vexo-learn: the pipeline that makes data/eval.dat from game databases.
//   vexo-learn extract <positions.bin> <file.wtb>... [--max-empties n]
//                                                       positions and labels
//   vexo-learn label <eval.dat> <positions.bin> <solved.bin> <max empties> [--shard k/n] [--batch n]
//                                                       exact scores near the end (searching with eval.dat)
//   vexo-learn bootstrap <eval.dat> <positions.bin> <scored.bin> <level> <min empties> <max empties> [--shard k/n] [--batch n]
//                                                       scores of a search with eval.dat further from it
//   vexo-learn selfplay <eval.dat> <games.wtb> <games> [level] [--shard k/n]
//                                                       self-play games from random openings
//   vexo-learn merge <positions.bin> <out.bin> <max empties> <solved.bin>...
//                                                       labels replaced by the files' scores
//                                                       (the last file's where several score one)
//   vexo-learn fit <eval.dat> <epochs> <positions.bin>... weights of every stage
//   vexo-learn test <eval.dat> <positions.bin> [depth] [--seen <positions.bin>...]
//                                                       error by empty squares (of the positions
//                                                       the fit did not see); with a depth, of
//                                                       that search at 24 empties
//   vexo-learn probcut <eval.dat> <positions.bin> [per empties] [max depth] [exact empties]
//                                                       probcut's error model measured and fitted
//   vexo-learn match <a.dat> <b.dat> [level] [openings] [--book-a <book.dat>] [--probcut-a <model>] [--opening-a <level>,<empties>] [--move-time <ms>] [--plies <min>-<max>] [--starts <openings.txt>]
//                                                       a (with a book) against b, both colours
//   vexo-learn balanced <eval.dat> <n> <plies> <depth> <discs> <openings.txt>
//                                                       random openings whose score at that
//                                                       depth is within that many discs
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/eval/eval.h"
#include "engine/search/search.h"
#include "tools/learn/cluster.h"
#include "tools/learn/engine_setup.h"
#include "tools/learn/fit.h"
#include "tools/learn/label.h"
#include "tools/learn/match.h"
#include "tools/learn/probcut.h"
#include "tools/learn/selfplay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <tuple>

namespace {

Cluster cluster;

double seconds_since(std::chrono::steady_clock::time_point t)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A count of empty squares (0 to 60); -1 for anything else, such as a file
// name where the count belongs.
int parse_empties(const char* text)
{
	char* end;
	const long n = std::strtol(text, &end, 10);
	return end != text && *end == '\0' && n >= 0 && n <= 60 ? static_cast<int>(n) : -1;
}

int print_usage()
{
	if (cluster.rank != 0) return 2;
	std::fprintf(stderr, "usage: vexo-learn extract <positions.bin> <file.wtb>... [--max-empties n]\n"
	                     "       vexo-learn label <eval.dat> <positions.bin> <solved.bin> <max empties> [--shard k/n] [--batch n]\n"
	                     "       vexo-learn bootstrap <eval.dat> <positions.bin> <scored.bin> <level> <min empties> <max empties> [--shard k/n] [--batch n]\n"
	                     "       vexo-learn selfplay <eval.dat> <games.wtb> <games> [level] [--shard k/n]\n"
	                     "       vexo-learn merge <positions.bin> <out.bin> <max empties> <solved.bin>...\n"
	                     "       vexo-learn fit <eval.dat> <epochs> <positions.bin>...\n"
	                     "       vexo-learn test <eval.dat> <positions.bin> [depth] [--seen <positions.bin>...]\n"
	                     "       vexo-learn probcut <eval.dat> <positions.bin> [per empties] [max depth] [exact empties]\n"
	                     "       vexo-learn match <a.dat> <b.dat> [level] [openings] [--book-a <book.dat>] [--probcut-a <model>] [--opening-a <level>,<empties>] [--move-time <ms>] [--plies <min>-<max>] [--starts <openings.txt>] [--shard k/n]\n"
	                     "       vexo-learn balanced <eval.dat> <n> <plies> <depth> <discs> <openings.txt>\n"
	                     "       vexo-learn openings <min>-<max> <games.txt>\n");
	return 2;
}

int extract(int argc, char** argv)
{
	int max_empties = 60;
	if (argc >= 6 && std::strcmp(argv[argc - 2], "--max-empties") == 0) {
		max_empties = parse_empties(argv[argc - 1]);
		argc -= 2;
	}
	if (max_empties < 0) return print_usage();
	const auto t = std::chrono::steady_clock::now();
	std::string report;
	const std::vector<LabelledPosition> positions =
	    positions_from_wthor(std::vector<std::string>(argv + 3, argv + argc), max_empties, &report);
	if (!positions_write(argv[2], positions)) {
		std::fprintf(stderr, "vexo-learn: cannot write %s\n", argv[2]);
		return 1;
	}
	std::printf("%s; written to %s in %.1f s\n", report.c_str(), argv[2], seconds_since(t));
	return 0;
}

// A trailing "--shard k/n" is taken off the arguments; false when it is malformed.
bool parse_shard(int* argc, char** argv, LabelShard* shard)
{
	if (*argc < 2 || std::strcmp(argv[*argc - 2], "--shard") != 0) return true;
	char end;
	*argc -= 2;
	return std::sscanf(argv[*argc + 1], "%d/%d%c", &shard->index, &shard->count, &end) == 2 && shard->count >= 1 && shard->index >= 0 &&
	       shard->index < shard->count;
}

// The labelling commands' trailing options, "--shard k/n" and "--batch n"
// (positions handed to an MPI worker at a time), in either order.
bool parse_label_options(int* argc, char** argv, LabelWork* work)
{
	for (;;) {
		if (*argc >= 2 && std::strcmp(argv[*argc - 2], "--batch") == 0) {
			char* end;
			const long n = std::strtol(argv[*argc - 1], &end, 10);
			if (end == argv[*argc - 1] || *end != '\0' || n < 1 || n > 1000000) return false;
			work->batch = static_cast<int>(n);
			*argc -= 2;
		} else if (*argc >= 2 && std::strcmp(argv[*argc - 2], "--shard") == 0) {
			if (!parse_shard(argc, argv, &work->shard)) return false;
		} else {
			return true;
		}
	}
}

int run_labels(char** argv, const LabelWork& work)
{
	eval_open(argv[2]);
	const auto t = std::chrono::steady_clock::now();
	std::string report;
	const bool ok = label_positions_cluster(cluster, argv[3], argv[4], work, &report);
	eval_close();
	if (cluster.rank != 0) return ok ? 0 : 1;
	if (!ok) {
		std::fprintf(stderr, "vexo-learn: cannot label %s into %s\n", argv[3], argv[4]);
		return 1;
	}
	std::printf("%s: %s in %.1f s\n", argv[4], report.c_str(), seconds_since(t));
	return 0;
}

int label(int argc, char** argv)
{
	LabelWork work;
	if (!parse_label_options(&argc, argv, &work) || argc != 6 || (work.max_empties = parse_empties(argv[5])) < 0) return print_usage();
	return run_labels(argv, work);
}

// The positions further from the end than the exact labels reach get the
// score of a search whose leaves fall where the weights were fitted to
// those exact labels.
int bootstrap(int argc, char** argv)
{
	LabelWork work;
	if (!parse_label_options(&argc, argv, &work) || argc != 8) return print_usage();
	work.level = parse_empties(argv[5]); // levels run 0 to 60 as counts of empties do
	work.min_empties = parse_empties(argv[6]);
	work.max_empties = parse_empties(argv[7]);
	if (work.level < 1 || work.level > 59 || work.min_empties < 0 || work.max_empties < work.min_empties) return print_usage();
	return run_labels(argv, work);
}

int self_play(int argc, char** argv)
{
	SelfPlayOptions o;
	if (!parse_shard(&argc, argv, &o.shard) || argc < 5 || argc > 6) return print_usage();
	o.games = std::atoi(argv[4]);
	if (argc == 6) o.level = std::atoi(argv[5]);
	if (o.games < 1 || o.level < 1 || o.level > 60) return print_usage();
	eval_open(argv[2]);
	const auto t = std::chrono::steady_clock::now();
	std::string report;
	const bool ok = selfplay(argv[3], o, &report);
	eval_close();
	if (!ok) {
		std::fprintf(stderr, "vexo-learn: cannot play into %s\n", argv[3]);
		return 1;
	}
	std::printf("%s: %s in %.1f s\n", argv[3], report.c_str(), seconds_since(t));
	return 0;
}

int merge(int argc, char** argv)
{
	const int max_empties = parse_empties(argv[4]);
	if (max_empties < 0) return print_usage();
	std::string report;
	if (!label_merge(argv[2], std::vector<std::string>(argv + 5, argv + argc), argv[3], max_empties, &report)) {
		std::fprintf(stderr, "vexo-learn: cannot merge into %s\n", argv[3]);
		return 1;
	}
	std::printf("%s: %s\n", argv[3], report.c_str());
	return 0;
}

int fit(int argc, char** argv)
{
	FitOptions o;
	o.epochs = std::atoi(argv[3]);
	if (o.epochs < 1) return print_usage();
	// Several sets (the games' positions, the self-play positions) are fitted
	// together as one.
	std::vector<LabelledPosition> positions, more;
	for (int i = 4; i < argc; ++i) {
		if (!positions_read(argv[i], &more)) {
			std::fprintf(stderr, "vexo-learn: cannot read %s\n", argv[i]);
			return 1;
		}
		positions.insert(positions.end(), more.begin(), more.end());
	}
	o.threads = static_cast<int>(std::thread::hardware_concurrency());
	const auto t = std::chrono::steady_clock::now();
	std::vector<double> rms;
	const EvalWeights weights = fit_weights(positions, o, &rms);
	for (int s = 0; s < EVAL_N_STAGES; s += 10) std::printf("stage %2d: rms error %.2f discs\n", s, rms[s]);
	if (!eval_file_write(argv[2], weights, false)) {
		std::fprintf(stderr, "vexo-learn: cannot write %s\n", argv[2]);
		return 1;
	}
	std::printf("%zu positions, %d epochs: %s written in %.1f s\n", positions.size(), o.epochs, argv[2], seconds_since(t));
	return 0;
}

// Mean absolute error of a fixed-depth search at 24 empty squares, where
// the labels are exact.
void test_search(const std::vector<LabelledPosition>& positions, int depth)
{
	learn_engine_setup(18);
	Search search;
	search_init(&search);
	double error = 0.0;
	long long n = 0;
	for (const LabelledPosition& p : positions) {
		if (board_count_empties(&p.board) != 24) continue;
		search_set_board(&search, &p.board, BLACK);
		search.options.depth = depth;
		search.options.selectivity = 5;
		search.options.verbosity = 0;
		search_go(&search);
		error += std::fabs(search.result->score - p.label);
		++n;
	}
	search_release(&search);
	std::printf("depth %d search at 24 empties: %.2f discs (%lld positions)\n", depth, error / std::max(1LL, n), n);
}

// Reads the sets the fit saw, for the positions the test must leave out.
bool read_seen(const std::vector<std::string>& files, PositionSet* seen)
{
	std::vector<LabelledPosition> positions;
	for (const std::string& file : files) {
		if (!positions_read(file, &positions)) {
			std::fprintf(stderr, "vexo-learn: cannot read %s\n", file.c_str());
			return false;
		}
		for (const LabelledPosition& p : positions) seen->insert(p.board);
	}
	return true;
}

// Mean absolute error of the static evaluation against the labels, over
// the positions that none of the files after "--seen" holds.
int test(int argc, char** argv)
{
	int n_args = argc;
	for (int i = 3; i < argc; ++i)
		if (std::strcmp(argv[i], "--seen") == 0) n_args = i;
	if (n_args < 4 || n_args > 5) return print_usage();
	PositionSet seen;
	std::vector<LabelledPosition> all, positions;
	if (!read_seen(std::vector<std::string>(argv + std::min(argc, n_args + 1), argv + argc), &seen)) return 1;
	if (!positions_read(argv[3], &all)) {
		std::fprintf(stderr, "vexo-learn: cannot read %s\n", argv[3]);
		return 1;
	}
	for (const LabelledPosition& p : all)
		if (!seen.count(p.board)) positions.push_back(p);
	if (!seen.empty()) std::printf("%zu of %zu positions left out: the fit saw them\n", all.size() - positions.size(), all.size());
	eval_open(argv[2]);
	double error[61] = {};
	long long n[61] = {};
	for (const LabelledPosition& p : positions) {
		const int empties = board_count_empties(&p.board);
		if (empties > 60) continue;
		Eval e;
		eval_build(&e, &p.board);
		error[empties] += std::fabs(eval_score(&e, empties) - p.label);
		++n[empties];
	}
	double sum = 0.0, band = 0.0;
	long long n_all = 0, n_band = 0;
	for (int empties = 0; empties <= 60; ++empties) {
		sum += error[empties], n_all += n[empties];
		if (empties >= 20 && empties <= 24) band += error[empties], n_band += n[empties];
		if (empties % 6 == 0 && n[empties]) std::printf("%2d empties: %6lld positions, mean absolute error %.2f discs\n", empties, n[empties], error[empties] / n[empties]);
	}
	std::printf("20-24 empties: %.2f discs; all: %.2f discs (%lld positions)\n", band / std::max(1LL, n_band), sum / std::max(1LL, n_all), n_all);
	if (n_args > 4) test_search(positions, std::atoi(argv[4]));
	eval_close();
	return 0;
}

void print_probcut_model(const char* name, const ProbcutModel& m)
{
	std::printf("%s = {%.8f, %.8f, %.8f, %.8f, %.8f, %.7f}; as --probcut-a: %.8f,%.8f,%.8f,%.8f,%.8f,%.7f\n", name, m.empties, m.depth, m.verify, m.square, m.linear, m.constant, m.empties, m.depth,
	            m.verify, m.square, m.linear, m.constant);
}

// The cells pooled by bands of ten empties, the exact ones apart and the
// verify searches apart from the evaluation, with the models' sigmas at
// the band's mean: the whole table has a line per empties and depth.
void print_probcut_bands(const std::vector<ProbcutCell>& cells, const ProbcutModel& old_model, const ProbcutModel& new_model)
{
	struct Pool {
		long long n = 0;
		double sum = 0.0, squares = 0.0, empties = 0.0;
		int verify = 0;
	};
	// band, exact, depth (0 when exact), verified by the evaluation
	std::map<std::tuple<int, bool, int, bool>, Pool> pools;
	for (const ProbcutCell& c : cells) {
		const bool exact = c.depth == c.empties;
		Pool& p = pools[{c.empties / 10 * 10, exact, exact ? 0 : c.depth, c.verify == 0}];
		p.n += c.n, p.sum += c.n * c.mean, p.squares += c.n * (c.sigma * c.sigma + c.mean * c.mean);
		p.empties += static_cast<double>(c.n) * c.empties;
		p.verify = c.verify;
	}
	std::printf("empties  depth verify  pairs   mean  sigma  old model  new model\n");
	for (const auto& [key, p] : pools) {
		const auto [band, exact, depth, by_eval] = key;
		const double mean = p.sum / p.n;
		const int E = static_cast<int>(std::lround(p.empties / p.n));
		const int D = exact ? E : depth, V = by_eval ? 0 : exact ? probcut_verify_depth(E, options.probcut_d) : p.verify;
		std::printf("%2d-%2d    %5s %6d %6lld %6.2f %6.2f %10.2f %10.2f\n", band, band + 9, exact ? "exact" : std::to_string(depth).c_str(), V,
		            p.n, mean, std::sqrt(std::max(0.0, p.squares / p.n - mean * mean)), probcut_model_sigma(old_model, E, D, V),
		            probcut_model_sigma(new_model, E, D, V));
	}
}

// probcut <eval.dat> <positions.bin> [per empties] [max depth] [exact empties]
int probcut(int argc, char** argv)
{
	if (argc > 7) return print_usage();
	char* end = nullptr;
	const long per = argc > 4 ? std::strtol(argv[4], &end, 10) : 30;
	const int max_depth = argc > 5 ? parse_empties(argv[5]) : 12; // depths run 0 to 60 as counts of empties do
	const int exact = argc > 6 ? parse_empties(argv[6]) : 18;
	if ((end && (end == argv[4] || *end != '\0')) || per < 1 || per > 100000 || max_depth < 4 || max_depth > 30 || exact < 0) {
		std::fprintf(stderr, "vexo-learn: probcut wants 1 to 100000 positions per empties, a depth of 4 to 30 and empties of 0 to 60\n");
		return 1;
	}
	std::vector<LabelledPosition> positions;
	if (!positions_read(argv[3], &positions)) {
		std::fprintf(stderr, "vexo-learn: cannot read %s\n", argv[3]);
		return 1;
	}
	// Evenly spread over the file at each count of empties: the file's
	// order follows the games, so neighbours share their openings.
	std::vector<std::vector<Board>> by_empties(61);
	for (const LabelledPosition& p : positions) {
		const int e = board_count_empties(&p.board);
		if (e >= 10 && e <= 54) by_empties[e].push_back(p.board);
	}
	std::vector<Board> boards;
	for (const std::vector<Board>& group : by_empties) {
		const size_t n = std::min(group.size(), static_cast<size_t>(per));
		for (size_t i = 0; i < n; ++i) boards.push_back(group[i * group.size() / n]);
	}
	if (boards.empty()) {
		std::fprintf(stderr, "vexo-learn: %s holds no position of 10 to 54 empties\n", argv[3]);
		return 1;
	}
	eval_open(argv[2]);
	const auto t = std::chrono::steady_clock::now();
	const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
	const std::vector<ProbcutCell> cells = probcut_measure(boards, max_depth, exact, threads);
	const ProbcutModel fitted = probcut_fit(cells, PROBCUT_MODEL);
	print_probcut_bands(cells, PROBCUT_MODEL, fitted);
	std::printf("%zu positions, depths to %d, exact to %d empties (%.0f s on %d threads)\n", boards.size(), max_depth, exact,
	            seconds_since(t), threads);
	std::printf("sigma error of the model in use %.3f discs, of the fitted one %.3f discs\n", probcut_model_error(cells, PROBCUT_MODEL),
	            probcut_model_error(cells, fitted));
	print_probcut_model("in use:  PROBCUT_MODEL", PROBCUT_MODEL);
	print_probcut_model("fitted:  PROBCUT_MODEL", fitted);
	eval_close();
	return 0;
}

// match <a.dat> <b.dat> [level] [openings] [--book-a <file>] [--probcut-a <model>] [--opening-a <level>,<empties>] [--move-time <ms>] [--plies <min>-<max>] [--starts <file>] [--shard k/n]
int match(int argc, char** argv)
{
	MatchPlayer a = {argv[2], ""}, b = {argv[3], ""};
	int level = 4, n = 100, min_plies = 8, max_plies = 8;
	long long move_time = 0;
	LabelShard shard;
	const char* starts_file = nullptr;
	for (int i = 4, k = 0; i < argc; ++i) {
		if (std::strcmp(argv[i], "--book-a") == 0 && i + 1 < argc) a.book = argv[++i];
		else if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) starts_file = argv[++i];
		else if (std::strcmp(argv[i], "--move-time") == 0 && i + 1 < argc) {
			char* end;
			move_time = std::strtoll(argv[++i], &end, 10);
			if (*end != '\0' || move_time < 1 || move_time > 3600000) {
				std::fprintf(stderr, "vexo-learn: --move-time wants milliseconds, 1 to 3600000\n");
				return 1;
			}
		}
		else if (std::strcmp(argv[i], "--probcut-a") == 0 && i + 1 < argc) {
			ProbcutModel& m = a.probcut;
			char end;
			if (std::sscanf(argv[++i], "%lf,%lf,%lf,%lf,%lf,%lf%c", &m.empties, &m.depth, &m.verify, &m.square, &m.linear, &m.constant,
			                &end) != 6) {
				std::fprintf(stderr, "vexo-learn: --probcut-a wants six numbers separated by commas, as vexo-learn probcut prints them\n");
				return 1;
			}
		}
		else if (std::strcmp(argv[i], "--opening-a") == 0 && i + 1 < argc) {
			char end;
			if (std::sscanf(argv[++i], "%d,%d%c", &a.opening_level, &a.opening_empties, &end) != 2 || a.opening_level < 1 ||
			    a.opening_level > 60 || a.opening_empties < 0 || a.opening_empties > 60) {
				std::fprintf(stderr, "vexo-learn: --opening-a wants <level>,<empties>, as 24,44\n");
				return 1;
			}
		}
		else if (std::strcmp(argv[i], "--shard") == 0 && i + 1 < argc) {
			char end;
			if (std::sscanf(argv[++i], "%d/%d%c", &shard.index, &shard.count, &end) != 2 || shard.count < 1 || shard.index < 0 ||
			    shard.index >= shard.count) {
				std::fprintf(stderr, "vexo-learn: --shard wants <k>/<n>, as 0/2\n");
				return 1;
			}
		}
		else if (std::strcmp(argv[i], "--plies") == 0 && i + 1 < argc) {
			if (std::sscanf(argv[++i], "%d-%d", &min_plies, &max_plies) != 2 || min_plies < 0 || max_plies < min_plies || max_plies > 20) {
				std::fprintf(stderr, "vexo-learn: --plies wants <min>-<max>, as 2-4\n");
				return 1;
			}
		} else (k++ == 0 ? level : n) = std::atoi(argv[i]);
	}
	// A shard plays every n-th start: the shards' sums are the whole match.
	std::vector<Board> starts, all;
	if (starts_file == nullptr) all = match_openings(n, min_plies, max_plies);
	else if (!match_read_starts(starts_file, &all)) return 1;
	for (size_t i = static_cast<size_t>(shard.index); i < all.size(); i += static_cast<size_t>(shard.count)) starts.push_back(all[i]);
	const auto t = std::chrono::steady_clock::now();
	MatchResult r;
	if (!engine_match(a, b, level, move_time, starts, &r)) {
		std::fprintf(stderr, "vexo-learn: cannot load the weight or book files\n");
		return 1;
	}
	std::printf("%s%s%s against %s at level %d: %d games, +%d -%d =%d, %.1f %% of the points, %.2f book moves a game (%.0f s; "
	            "searching %.0f s against %.0f s)\n",
	            argv[2], a.book.empty() ? "" : " with ", a.book.c_str(), argv[3], level, r.games(), r.wins, r.losses, r.draws,
	            100.0 * r.points() / r.games(), static_cast<double>(r.book_moves) / r.games(), seconds_since(t), r.seconds[0], r.seconds[1]);
	return 0;
}

// balanced <eval.dat> <n> <plies> <depth> <discs> <openings.txt>
int balanced(char** argv)
{
	char end;
	int n, plies, depth, discs;
	if (std::sscanf(argv[3], "%d%c", &n, &end) != 1 || std::sscanf(argv[4], "%d%c", &plies, &end) != 1 ||
	    std::sscanf(argv[5], "%d%c", &depth, &end) != 1 || std::sscanf(argv[6], "%d%c", &discs, &end) != 1 || n < 1 || n > 100000 ||
	    plies < 0 || plies > 20 || depth < 0 || depth > 30 || discs < 0 || discs > 64) {
		std::fprintf(stderr, "vexo-learn: balanced wants 1 to 100000 openings of 0 to 20 moves, a depth of 0 to 30 and 0 to 64 discs\n");
		return 1;
	}
	eval_open(argv[2]);
	const auto t = std::chrono::steady_clock::now();
	learn_engine_setup(18);
	const std::vector<std::string> lines = match_balanced_lines(n, plies, depth, discs);
	eval_close();
	FILE* f = std::fopen(argv[7], "w");
	if (f == nullptr) {
		std::fprintf(stderr, "vexo-learn: cannot write %s\n", argv[7]);
		return 1;
	}
	for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
	if (std::fclose(f) != 0) {
		std::fprintf(stderr, "vexo-learn: cannot write %s\n", argv[7]);
		return 1;
	}
	std::printf("%zu openings of %d moves within %d discs at depth %d (%.0f s)\n", lines.size(), plies, discs, depth, seconds_since(t));
	return 0;
}

// openings <min>-<max> <games.txt>: every distinct opening of that many
// moves, one a line, as games a book adds.
int openings(char** argv)
{
	int min_plies = 0, max_plies = 0;
	if (std::sscanf(argv[2], "%d-%d", &min_plies, &max_plies) != 2 || min_plies < 0 || max_plies < min_plies || max_plies > 12)
		return print_usage();
	FILE* f = std::fopen(argv[3], "w");
	if (f == nullptr) {
		std::fprintf(stderr, "vexo-learn: cannot write %s\n", argv[3]);
		return 1;
	}
	const std::vector<std::string> lines = match_opening_lines(min_plies, max_plies);
	for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
	if (std::fclose(f) != 0) {
		std::fprintf(stderr, "vexo-learn: cannot write %s\n", argv[3]);
		return 1;
	}
	std::printf("%zu openings of %d to %d moves\n", lines.size(), min_plies, max_plies);
	return 0;
}

int run(int argc, char** argv)
{
	if (argc >= 6 && std::strcmp(argv[1], "label") == 0) return label(argc, argv);
	if (argc >= 8 && std::strcmp(argv[1], "bootstrap") == 0) return bootstrap(argc, argv);
	if (cluster.size > 1) {
		if (cluster.rank == 0) std::fprintf(stderr, "vexo-learn: only label and bootstrap run across MPI ranks\n");
		return 2;
	}
	if (argc >= 4 && std::strcmp(argv[1], "extract") == 0) return extract(argc, argv);
	if (argc >= 5 && std::strcmp(argv[1], "selfplay") == 0) return self_play(argc, argv);
	if (argc >= 6 && std::strcmp(argv[1], "merge") == 0) return merge(argc, argv);
	if (argc >= 5 && std::strcmp(argv[1], "fit") == 0) return fit(argc, argv);
	if (argc >= 4 && std::strcmp(argv[1], "test") == 0) return test(argc, argv);
	if (argc >= 4 && std::strcmp(argv[1], "match") == 0) return match(argc, argv);
	if (argc == 4 && std::strcmp(argv[1], "openings") == 0) return openings(argv);
	if (argc == 8 && std::strcmp(argv[1], "balanced") == 0) return balanced(argv);
	if (argc >= 4 && std::strcmp(argv[1], "probcut") == 0) return probcut(argc, argv);
	return print_usage();
}

} // namespace

int main(int argc, char** argv)
{
	hash_code_init();
	hash_move_init();
	edge_stability_init();
	cluster = cluster_start(&argc, &argv);
	const int status = run(argc, argv);
	cluster_end();
	return status;
}
