// vexo-evalfile: writes evaluation weight files.
//   vexo-evalfile knowledge <out> [--foreign-order]
//   vexo-evalfile table <weights.txt> <out> [--foreign-order]
#include "tools/eval_file/eval_file_writer.h"
#include "tools/eval_file/knowledge.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Command-line entry that builds weights either from knowledge rules or from a text table, then
// writes them as a weight file. It exits with 2 on bad arguments, 1 when reading or writing fails,
// and 0 otherwise.
static int usage()
{
	std::fputs("usage: vexo-evalfile knowledge <out> [--foreign-order]\n"
	           "       vexo-evalfile table <weights.txt> <out> [--foreign-order]\n"
	           "Writes an evaluation weight file: from plain Othello knowledge, or from\n"
	           "text lines \"<stages> <group> <digits> <weight>\" (weights in 1/128 disc).\n"
	           "--foreign-order writes the byte order of the other kind of machine.\n",
	           stderr);
	return 2;
}

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	bool foreign_order = false;
	// The flag is recognised only as the last argument, which keeps the argument counts below the
	// same in both cases.
	if (!args.empty() && args.back() == "--foreign-order") {
		foreign_order = true;
		args.pop_back();
	}
	EvalWeights weights;
	std::string out;
	if (args.size() == 2 && args[0] == "knowledge") {
		weights = eval_knowledge_weights();
		out = args[1];
	} else if (args.size() == 3 && args[0] == "table") {
		// Starts from zeros, so every entry the table does not name is written as 0.
		weights = eval_weights_zero();
		std::string error;
		if (!eval_weights_read_text(args[1], &weights, &error)) {
			std::fprintf(stderr, "vexo-evalfile: %s\n", error.c_str());
			return 1;
		}
		out = args[2];
	} else {
		return usage();
	}
	if (!eval_file_write(out, weights, foreign_order)) {
		// Relies on errno still holding the cause of the failed open, write or close inside
		// eval_file_write.
		std::fprintf(stderr, "vexo-evalfile: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
		return 1;
	}
	return 0;
}
