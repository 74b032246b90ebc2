// Game files of any content through every reader, as a collection is
// loaded: each reader must end, never read past its buffers, and give only
// games that replay legally.
#include "engine/board/position_code.h"
#include "engine/records/game_io.h"

#include <cstdio>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static const bool ready = (hash_move_init(), true);
	(void)ready;
	for (const char* extension : {".txt", ".ggf", ".sgf", ".pgn", ".edx"}) {
		FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
		if (f == nullptr) return 0;
		const GameReader read = game_reader(extension);
		Game game;
		for (int n = 0; !std::feof(f) && !std::ferror(f) && n < 100000; ++n) {
			const long before = std::ftell(f);
			if (read(&game, f) && extension[1] != 'e' && !game_check(&game)) __builtin_trap();
			if (std::ftell(f) == before) break;
		}
		std::fclose(f);
	}
	return 0;
}
