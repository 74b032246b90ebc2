// Plain move text: one game per line, an optional board and ";" first.
#include "engine/control/util.h"
#include "engine/records/game_io.h"
#include "engine/records/problem.h"

#include <cstdlib>
#include <cstring>

bool game_read_txt(Game* game, FILE* f)
{
	char* line = string_read_line(f);
	if (line == nullptr) return false;
	game_init(game);
	const char* s = line;
	// A game from another position starts with its board, as the writer puts it.
	if (const char* semicolon = std::strchr(line, ';')) {
		Board b;
		int colour;
		if (board_parse_text(line, &b, &colour)) {
			game->initial_board = b;
			game->player = static_cast<std::uint8_t>(colour);
			s = semicolon + 1;
		}
	}
	Board b = game->initial_board;
	int n = 0;
	while (n < 60) {
		Move m;
		const char* next = parse_move(s, &b, &m);
		if (next == s) {
			if (m.x != PASS || board_is_game_over(&b)) break;
			board_pass(&b); // a pass the text does not write
			continue;
		}
		if (m.x == PASS) {
			board_pass(&b);
		} else {
			board_play(&b, &m);
			game_set_move(game, n++, m.x);
		}
		s = next;
	}
	std::free(line);
	return n > 0;
}
