// Recorded and mutated NBoard sessions, line by line through the
// protocol's command table: GGF games, moves with evaluations and times,
// hints and searches on a real game. "learn" writes the book's side file
// and is left out; the level is brought back to shallow searches after
// every line.
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/event.h"
#include "engine/control/options.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/eval/eval.h"
#include "engine/protocols/nboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static UI* start()
{
	std::freopen("/dev/null", "w", stdout);
	options.verbose = 0;
	options.hash_table_size = 10;
	options.n_tasks = 1;
	options.level = 2;
	options.book_usage = false;
	options_check_bounds();
	// No book: a book the machine happens to hold would only slow each run.
	std::free(options.book_file);
	options.book_file = string_duplicate("/nonexistent/vexo-fuzz-book.dat");
	edge_stability_init();
	hash_code_init();
	hash_move_init();
	eval_open(VEXO_DATA_DIR "/eval.dat");
	level_init();
	UI* ui = new UI();
	ui_select(ui, "nboard");
	event_init(&ui->event);
	ui->init(ui);
	return ui;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static UI* ui = start();
	const std::string input(reinterpret_cast<const char*>(data), size);
	Play* play = &ui->play[0];
	board_init(&play->initial_board);
	play->initial_player = BLACK;
	play_new(play);
	for (size_t begin = 0; begin < input.size();) {
		size_t end = input.find('\n', begin);
		if (end == std::string::npos) end = input.size();
		const std::string line = input.substr(begin, end - begin);
		begin = end + 1;
		std::string cmd(line.size() + 1, '\0'), param(line.size() + 1, '\0');
		parse_command(line.c_str(), cmd.data(), param.data(), static_cast<int>(line.size()));
		if (std::strcmp(cmd.c_str(), "learn") == 0) continue;
		if (!nboard_command(ui, cmd.c_str(), param.c_str())) break;
		if (options.level > 2) options.level = 2;
	}
	return 0;
}
