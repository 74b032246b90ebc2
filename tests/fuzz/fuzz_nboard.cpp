// Recorded and mutated NBoard sessions, line by line through the
// protocol's command table: GGF games, moves with evaluations and times,
// hints and searches on a real game. "learn" writes the book's side file
// and is left out; the level is brought back to shallow searches after
// every line.
#include "engine/protocols/nboard.h"
#include "tests/fuzz/fuzz_protocol.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = fuzz_protocol_start("nboard");
	Play* play = &ui->play[0];
	board_init(&play->initial_board);
	play->initial_player = BLACK;
	play_new(play);
	fuzz_protocol_lines(data, size, [](char* cmd, char* param) {
		if (std::strcmp(cmd, "learn") == 0) return true;
		if (!nboard_command(ui, cmd, param)) return false;
		if (options.level > 2) options.level = 2;
		return true;
	});
	return 0;
}
