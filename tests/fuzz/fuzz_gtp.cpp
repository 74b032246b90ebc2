// Recorded and mutated GTP sessions, line by line through the protocol's
// command table: ids, moves with their colours, passes, genmove, undo,
// time settings and game files. "quit" would end the replay of the rest
// and is left out; the level is brought back to shallow searches after
// every line, since time_left asks for the deepest.
#include "engine/protocols/gtp.h"
#include "tests/fuzz/fuzz_protocol.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = fuzz_protocol_start("gtp");
	Play* play = &ui->play[0];
	board_init(&play->initial_board);
	play->initial_player = BLACK;
	play_new(play);
	fuzz_protocol_lines(data, size, [](char* cmd, char* param) {
		if (std::strcmp(cmd, "quit") == 0) return true;
		if (!gtp_command(ui, cmd, param)) return false;
		if (options.level > 2) options.level = 2;
		return true;
	});
	return 0;
}
