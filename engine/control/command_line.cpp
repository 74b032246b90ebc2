/*
 * Turns the program's arguments into a MainRequest, then runs the batch mode it names, if any.
 * Each argument is tried in order as the version word, a protocol name, an option, then a batch
 * word, and the step advances past as many words as that meaning used. An unknown word ends the
 * program in usage.
 */
#include "engine/control/command_line.h"

#include "engine/board/board.h"
#include "engine/control/options.h"
#include "engine/control/ui_type.h"
#include "engine/control/util.h"
#include "engine/records/perft.h"
#include "engine/records/problem.h"
#include "engine/records/wtest.h"
#include "engine/search/search.h"

#include <cstdlib>
#include <cstring>

void main_read_command_line(int argc, char** argv, MainRequest* request)
{
	*request = {UI_VEXO, nullptr, nullptr, 0, nullptr, 0, 8};
	for (int i = 1; i < argc;) {
		const char* word = argv[i];
		while (*word == '-') ++word;
		const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
		int n;
		if (std::strcmp(word, "v") == 0 || std::strcmp(word, "version") == 0) {
			version();
			n = 1;
		} else if (const int type = ui_type_from_name(word); type != UI_NONE) {
			request->ui_type = type;
			n = 1;
		} else if ((n = options_parse(word, next)) > 0) {
		} else if (std::strcmp(word, "solve") == 0 && next) {
			request->solve_file = next;
			n = 2;
		} else if (std::strcmp(word, "wtest") == 0 && next) {
			request->wtest_file = next;
			n = 2;
		} else if (std::strcmp(word, "bench") == 0 && next) {
			request->bench_count = std::strtol(next, nullptr, 10);
			n = 2;
		} else if (std::strcmp(word, "count") == 0 && next) {
			request->count_kind = next;
			n = 2;
			// count takes an optional depth word, and after it an optional 6x6: count positions 10
			// 6x6 uses four words.
			if (i + 2 < argc) {
				request->count_depth = parse_int(argv[i + 2], 0);
				n = 3;
				if (i + 3 < argc && std::strcmp(argv[i + 3], "6x6") == 0) request->count_size = 6, n = 4;
			}
		} else {
			usage();
		}
		i += n;
	}
}

bool main_run_batch(const MainRequest* request)
{
	if (request->solve_file || request->wtest_file || request->bench_count) {
		Search search;
		search_init(&search);
		search.options.header = " depth|score|       time   |  nodes (N)  |   N/s    | principal variation";
		search.options.separator = "------+-----+--------------+-------------+----------+---------------------";
		if (options.verbose >= 1) version();
		if (request->solve_file && !obf_test(&search, request->solve_file, nullptr)) std::exit(EXIT_FAILURE);
		if (request->wtest_file) wthor_test(&search, request->wtest_file);
		// The bench count is clamped to [-1, 100]: 500 runs 100 problems.
		if (request->bench_count) obf_bench(&search, static_cast<int>(request->bench_count < -1 ? -1 : request->bench_count > 100 ? 100 : request->bench_count));
		search_release(&search);
		return true;
	}
	// A count word other than games, positions or shapes runs nothing but still returns true, so
	// no protocol starts.
	if (request->count_kind == nullptr) return false;
	Board board;
	board_init(&board);
	const char* kind = request->count_kind;
	if (std::strcmp(kind, "games") == 0) count_games(&board, request->count_depth, request->count_size);
	else if (std::strcmp(kind, "positions") == 0) count_positions(&board, request->count_depth, request->count_size);
	else if (std::strcmp(kind, "shapes") == 0) count_shapes(&board, request->count_depth, request->count_size);
	return true;
}
