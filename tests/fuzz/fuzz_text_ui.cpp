// Recorded and mutated sessions of the text protocol, line by line through
// its command table, on a real game. Commands whose work grows without
// bound (counts, benchmarks) or that touch files are left out, and the
// options are brought back to shallow searches after every line.
#include "engine/control/text_ui.h"
#include "tests/fuzz/fuzz_protocol.h"

#include <cstring>

static bool allowed(const char* cmd)
{
	static const char* const slow[] = {"solve", "script-to-obf", "select-hard", "count", "perft", "estimate", "mobility", "seek",
	                                   "microbench", "bench", "wtest", "hash-table-size", "h", "n-tasks", "n", "eval-file",
	                                   // files: nothing is written or read outside the fuzzer's input
	                                   "s", "save", "o", "open", "load", "base", "vexoify", "option-file", "search-log-file",
	                                   "ui-log-file", "b", "book"};
	for (const char* s : slow)
		if (std::strcmp(cmd, s) == 0) return false;
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = fuzz_protocol_start("vexo");
	play_new(&ui->play[0]);
	fuzz_protocol_lines(data, size, [](char* cmd, char* param) {
		if (!allowed(cmd)) return true;
		text_ui_command(ui, cmd, param);
		if (options.level > 2) options.level = 2;
		options.verbose = 0;
		options.play_type = PLAY_FIXED_DEPTH;
		options.time = OPTIONS_TIME_MAX;
		options.ponder = false;
		options.depth = options.selectivity = -1;
		return true;
	});
	return 0;
}
