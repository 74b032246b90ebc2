// Board texts of any length and content: reading, writing back, display.
#include "engine/board/board.h"
#include "engine/board/stability.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	// The stability tables are built once per process, through a static initialiser, before the
	// first input is handled.
	static const bool tables = (edge_stability_init(), true);
	(void)tables;
	const std::string text(reinterpret_cast<const char*>(data), size);
	Board b;
	const int colour = board_set(&b, text.c_str());
	char back[67];
	board_to_string(&b, colour == EMPTY ? BLACK : colour, back);
	Board again;
	// A text read with a side to move must read back from its written form as the same board and
	// colour; a text giving EMPTY is only written, with black.
	if (colour != EMPTY && (board_set(&again, back) != colour || !board_equal(&again, &b))) __builtin_trap();
	static FILE* sink = std::fopen("/dev/null", "w");
	board_print(&b, colour, sink);
	Board u;
	board_unique(&b, &u);
	return 0;
}
