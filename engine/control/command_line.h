// The command line: protocol choice, options and the batch requests.
#pragma once

struct MainRequest {
	int ui_type;            // the protocol to run when no batch request is given
	const char* solve_file; // problem file of `solve`
	const char* wtest_file; // WThor database of `wtest`
	long bench_count;       // problems of `bench`, 0 for none
	const char* count_kind; // "games", "positions", "shapes" (or any word: then nothing runs)
	int count_depth;
	int count_size; // 8, or 6 for the inner 6x6 board
};

// Reads every argument from argv[1] on; a word it does not know prints the
// help text and ends the program.
void main_read_command_line(int argc, char** argv, MainRequest* request);

// Runs the batch request; false when there is none.
bool main_run_batch(const MainRequest* request);
