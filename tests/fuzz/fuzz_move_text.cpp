// Move texts read against a board taken from the input's first 16 bytes.
#include "engine/board/move.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	Board b;
	board_init(&b);
	if (size >= 16) {
		std::memcpy(&b.player, data, 8);
		std::memcpy(&b.opponent, data + 8, 8);
		b.opponent &= ~b.player;
		data += 16, size -= 16;
	}
	const std::string text(reinterpret_cast<const char*>(data), size);
	const int x = string_to_coordinate(text.c_str());
	if (x < 0 || x > NOMOVE) __builtin_trap();
	Move m;
	const char* s = text.c_str();
	// Read a whole game the way game readers do, passing when told to.
	for (int guard = 0; guard < 200 && *s; ++guard) {
		const char* next = parse_move(s, &b, &m);
		if (next < s || next > text.c_str() + text.size()) __builtin_trap();
		if (next == s) {
			if (m.x != PASS) break;
			board_pass(&b);
			continue;
		}
		board_play(&b, &m);
		s = next;
	}
	MoveList list;
	movelist_get_moves(&list, &b);
	return 0;
}
