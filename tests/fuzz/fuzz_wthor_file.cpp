// WThor game files of any content, loaded (without companion files) and
// every game replayed and converted.
#include "engine/records/wthor.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static const std::string dir = [] {
		char pattern[] = "/tmp/vexo-fuzz-wthor-XXXXXX";
		return std::string(mkdtemp(pattern));
	}();
	static FILE* sink = std::fopen("/dev/null", "w");
	const std::string path = dir + "/games.wtb";
	FILE* f = std::fopen(path.c_str(), "wb");
	std::fwrite(data, 1, size, f);
	std::fclose(f);
	FILE* err = stderr;
	stderr = sink; // warnings
	WThorBase base;
	wthor_init(&base);
	wthor_load(&base, path.c_str());
	for (int i = 0; i < base.n_games; ++i) {
		Board b;
		int player;
		wthor_replay(&base.game[i], base.header.depth % 61, &b, &player);
		wthor_print_game(&base, i, sink);
	}
	wthor_free(&base);
	stderr = err;
	return 0;
}
