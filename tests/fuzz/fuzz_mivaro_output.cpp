// The engine's output as the front-end's communication thread reads it:
// chunks of any size cut into lines, each parsed as a move announcement or a
// search-table row while the engine is thinking, and every line also read
// as a row on its own, for boards of any disc count.
#include "frontend/link/engine_output.h"

#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	if (size == 0) return 0;
	mivaro::TurnState state;
	state.st = mivaro::SComThinking;
	state.discs = 4 + data[0] % 61;
	mivaro::OutputParser parser(state);
	mivaro::LineAssembler lines;
	// The first byte also sets the chunk size, as reads from a pipe end
	// anywhere.
	const size_t chunk = 1 + data[0] % 64;
	const char* text = reinterpret_cast<const char*>(data) + 1;
	for (size_t at = 0; at < size - 1; at += chunk) {
		const size_t n = size - 1 - at < chunk ? size - 1 - at : chunk;
		lines.feed(text + at, n, [&](std::string_view line) {
			parser.line(line);
			mivaro::parse_search_row(line, state.discs);
			if (state.st == mivaro::SComDone) state.st = mivaro::SComThinking;
		});
	}
	return 0;
}
