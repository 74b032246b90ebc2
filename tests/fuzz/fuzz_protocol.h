// What the protocol fuzz targets share: one engine set up for quick
// searches on the shipped weights without any book (a book the machine
// happens to hold would slow every run and could be written over), and the
// input cut into lines split as the protocol loop splits them.
#pragma once

#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/event.h"
#include "engine/control/options.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/eval/eval.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline UI* fuzz_protocol_start(const char* name)
{
	std::freopen("/dev/null", "w", stdout);
	options.verbose = 0;
	options.hash_table_size = 10;
	options.n_tasks = 1;
	options.level = 2;
	options.book_usage = false;
	options_check_bounds();
	std::free(options.book_file);
	options.book_file = string_duplicate("/nonexistent/vexo-fuzz-book.dat");
	edge_stability_init();
	hash_code_init();
	hash_move_init();
	eval_open(VEXO_DATA_DIR "/eval.dat");
	level_init();
	UI* ui = new UI();
	ui_select(ui, name);
	event_init(&ui->event);
	ui->init(ui);
	return ui;
}

// Calls `each(cmd, param)` for every line until it returns false.
template <typename Each>
void fuzz_protocol_lines(const unsigned char* data, size_t size, Each each)
{
	const std::string input(reinterpret_cast<const char*>(data), size);
	for (size_t begin = 0; begin < input.size();) {
		size_t end = input.find('\n', begin);
		if (end == std::string::npos) end = input.size();
		const std::string line = input.substr(begin, end - begin);
		begin = end + 1;
		std::string cmd(line.size() + 1, '\0'), param(line.size() + 1, '\0');
		parse_command(line.c_str(), cmd.data(), param.data(), static_cast<int>(line.size()));
		if (!each(cmd.data(), param.data())) break;
	}
}
