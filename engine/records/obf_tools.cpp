/*
 * script_to_obf reads problems one by one, answers each fully read one with answer_problem, and
 * passes every read result to problem_write. obf_filter copies only the problems whose best move
 * is unique and whose second-best score is exactly two below the best.
 */
#include "engine/records/obf_tools.h"

#include "engine/control/options.h"
#include "engine/board/position_code.h"
#include "engine/control/report.h"
#include "engine/records/problem.h"

#include <cstring>

// Each root move in turn gets its exact score: the best one is searched,
// then removed from the list and the tables' best moves, and so on.
static void answer_problem(Search* search, Problem* problem, int number)
{
	problem_search_setup(search, problem, number);
	// Exact scores: the depth option here only ever deepens the search.
	if (options.depth >= 0) {
		// Selectivity defaults to 0, and depth is raised to at least the number of empties, so the
		// search goes to the end of the game.
		search->options.selectivity = options.selectivity >= 0 ? options.selectivity : 0;
		search->options.depth = options.depth > search->n_empties ? options.depth : search->n_empties;
	}
	problem->n_moves = 0;
	problem->best = -SCORE_INF;
	const int n = search->movelist.n_moves;
	const u64 code = position_hash(&search->board);
	// Without legal moves the loop still runs once, to score the pass.
	for (int i = 0; i < (n ? n : 1); ++i) {
		if (i > 0 && options.verbose == 1) std::printf("%3d|", number);
		search->options.multipv_depth = 60;
		search_go(search);
		search->options.multipv_depth = 10;
		const Result* r = search->result;
		if (n == 0) {
			// When there is no move, only a PASS result is listed; the best score is kept either
			// way.
			if (r->move == PASS) problem->moves[problem->n_moves++] = {PASS, r->score};
			if (r->score > problem->best) problem->best = r->score;
			break;
		}
		problem->moves[problem->n_moves++] = {r->move, r->score};
		if (r->score > problem->best) problem->best = r->score;
		// Dropping the found move from both tables and from the move list makes the next search_go
		// find the next best move, so three moves cost three searches.
		hash_drop_move(&search->pv_table, &search->board, code, r->move);
		hash_drop_move(&search->hash_table, &search->board, code, r->move);
		movelist_exclude(&search->movelist, r->move);
	}
	if (options.verbose) {
		std::printf("%s\n", search->options.separator ? search->options.separator : "");
		if (options.verbose > 1) std::putchar('\n');
		std::fflush(stdout);
	}
}

void script_to_obf(Search* search, const char* in, const char* out)
{
	if (in == nullptr || out == nullptr || *in == '\0' || *out == '\0') {
		report_warning("script_to_obf: missing files\n");
		return;
	}
	if (std::strcmp(in, out) == 0) {
		report_warning("script_to_obf: files should be different\n");
		return;
	}
	FILE* f = std::fopen(in, "r");
	if (f == nullptr) {
		report_warning("script_to_obf: cannot open script file %s\n", in);
		return;
	}
	FILE* g = std::fopen(out, "w");
	if (g == nullptr) {
		std::fclose(f);
		report_warning("script_to_obf: cannot open obf file %s\n", out);
		return;
	}
	search->options.verbosity = options.verbose;
	search->observer = problem_print_result;
	const char* separator = search->options.separator ? search->options.separator : "";
	if (options.verbose == 1) std::printf(" # |%s\n---+%s\n", search->options.header ? search->options.header : "", separator);
	Problem problem;
	problem_init(&problem);
	int n = 0;
	// Every read result except the end is written, answered or not.
	for (ProblemReadResult r; (r = problem_read(&problem, f)) != PROBLEM_END;) {
		if (r == PROBLEM_READ) answer_problem(search, &problem, ++n);
		problem_write(&problem, g);
	}
	problem_free(&problem);
	if (options.verbose == 1) std::printf("%s\n", separator);
	std::putchar('\n');
	std::fclose(f);
	std::fclose(g);
}

bool obf_filter(const char* in, const char* out)
{
	FILE* f = std::fopen(in, "r");
	// The output is opened only after the input; the message names whichever file failed.
	FILE* g = f ? std::fopen(out, "w") : nullptr;
	if (g == nullptr) {
		std::fprintf(stderr, "obf_filter: cannot open Othello Position Description's file %s\n", f ? out : in);
		if (f) std::fclose(f);
		return false;
	}
	Problem problem;
	problem_init(&problem);
	int n = 0, selected = 0;
	for (ProblemReadResult r; (r = problem_read(&problem, f)) != PROBLEM_END;) {
		if (r != PROBLEM_READ) continue;
		++n;
		// `second` starts four below the best, so only closer scores raise it. With scores 10, 8
		// and 4, it ends at 8 and the problem is kept. With 10 and 6, it stays at 6 and the
		// problem is not kept; two 10s give n_best 2.
		int n_best = 0, second = problem.best - 4;
		for (int i = 0; i < problem.n_moves; ++i) {
			const int s = problem.moves[i].score;
			if (s == problem.best) ++n_best;
			else if (s > second) second = s;
		}
		if (n_best == 1 && second == problem.best - 2) {
			problem_write(&problem, g);
			++selected;
		}
	}
	problem_free(&problem);
	std::printf("OBF filter: %d selected out of %d positions\n", selected, n);
	std::fclose(f);
	std::fclose(g);
	return true;
}
