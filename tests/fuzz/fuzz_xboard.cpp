// Recorded and mutated xboard sessions, line by line through the
// protocol's command table, analysis mode included. "memory" would take
// the machine's memory for its tables and is left out; the level is brought
// back to shallow searches after every line, and an analysis still running
// at the end of the input is left.
#include "engine/protocols/xboard.h"
#include "tests/fuzz/fuzz_protocol.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = fuzz_protocol_start("xboard");
	xboard_command(ui, "new", "");
	fuzz_protocol_lines(data, size, [](char* cmd, char* param) {
		if (std::strcmp(cmd, "memory") == 0) return true;
		if (!xboard_command(ui, cmd, param)) return false;
		if (options.level > 2) options.level = 2;
		return true;
	});
	if (ui->play[0].state == PLAY_ANALYSING || ui->play[0].ponder.launched) xboard_command(ui, "exit", "");
	return 0;
}
