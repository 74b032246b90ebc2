// Recorded and mutated sessions of the text protocol, line by line through
// its command table, on a real game. Commands whose work grows without
// bound (counts, benchmarks) or that touch files are left out, and the
// options are brought back to shallow searches after every line.
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/event.h"
#include "engine/control/options.h"
#include "engine/control/text_ui.h"
#include "engine/control/ui.h"
#include "engine/eval/eval.h"

#include <cstdio>
#include <cstring>
#include <string>

static UI* start()
{
	std::freopen("/dev/null", "w", stdout);
	options.verbose = 0;
	options.hash_table_size = 10;
	options.n_tasks = 1;
	options.level = 2;
	options_check_bounds();
	edge_stability_init();
	hash_code_init();
	hash_move_init();
	eval_open(VEXO_DATA_DIR "/eval.dat");
	level_init();
	UI* ui = new UI();
	ui_select(ui, "vexo");
	event_init(&ui->event);
	ui->init(ui);
	return ui;
}

static bool allowed(const char* cmd)
{
	static const char* const slow[] = {"solve", "script-to-obf", "select-hard", "count", "perft", "estimate", "mobility", "seek",
	                                   "microbench", "bench", "wtest", "hash-table-size", "h", "n-tasks", "n", "eval-file",
	                                   // files: nothing is written or read outside the fuzzer's input
	                                   "s", "save", "o", "open", "load", "base", "vexoify", "option-file", "search-log-file",
	                                   "ui-log-file"};
	for (const char* s : slow)
		if (std::strcmp(cmd, s) == 0) return false;
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = start();
	const std::string input(reinterpret_cast<const char*>(data), size);
	play_new(&ui->play[0]);
	for (size_t begin = 0; begin < input.size();) {
		size_t end = input.find('\n', begin);
		if (end == std::string::npos) end = input.size();
		const std::string line = input.substr(begin, end - begin);
		begin = end + 1;
		std::string cmd(line.size() + 1, '\0'), param(line.size() + 1, '\0');
		parse_command(line.c_str(), cmd.data(), param.data(), static_cast<int>(line.size()));
		if (!allowed(cmd.c_str())) continue;
		text_ui_command(ui, cmd.data(), param.data());
		if (options.level > 2) options.level = 2;
		options.verbose = 0;
		options.play_type = PLAY_FIXED_DEPTH;
		options.time = OPTIONS_TIME_MAX;
		options.ponder = false;
		options.depth = options.selectivity = -1;
	}
	return 0;
}
