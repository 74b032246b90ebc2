// What the two book fuzz targets share: each input written to a file in a
// private temporary folder, the engine run on it with its error reports
// silenced (every refused file or faulty line says why, thousands of times
// a second), and the files removed after each input.
#pragma once

#include "engine/board/position_code.h"
#include "engine/control/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

struct FuzzFiles {
	std::string input, output;
};

// `run(files)` reads files.input and may write files.output.
template <typename Run>
int fuzz_book_input(const unsigned char* data, size_t size, const char* input_name, const char* output_name, Run run)
{
	static FILE* const sink = [] {
		options.info = false;
		hash_code_init();
		return std::fopen("/dev/null", "w");
	}();
	static const FuzzFiles files = [&] {
		char pattern[] = "/tmp/vexo-fuzz-book-XXXXXX";
		const char* dir = mkdtemp(pattern);
		if (dir == nullptr) std::abort();
		static const std::string kept = dir;
		std::atexit([] { rmdir(kept.c_str()); });
		return FuzzFiles{kept + "/" + input_name, kept + "/" + output_name};
	}();
	FILE* f = std::fopen(files.input.c_str(), "wb");
	if (f == nullptr) return 0;
	std::fwrite(data, 1, size, f);
	std::fclose(f);
	FILE* err = stderr;
	stderr = sink;
	run(files);
	stderr = err;
	std::remove(files.input.c_str());
	std::remove(files.output.c_str());
	return 0;
}
