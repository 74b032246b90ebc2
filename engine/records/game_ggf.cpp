// GGF, the game servers' format: (;GM[othello]PB[..]PW[..]BO[8 ..]B[f5]W[d6]..;)
#include "engine/control/report.h"
#include "engine/records/game_io.h"
#include "engine/records/game_token.h"

#include <cstring>

bool game_read_ggf(Game* game, FILE* f)
{
	GameToken token;
	game_init(game);
	// Everything before the first opening bracket is skipped; reaching the end first means there
	// are no more games.
	do game_token_read_ggf(f, &token);
	while (token.kind != TOKEN_OPEN && token.kind != TOKEN_END);
	if (token.kind == TOKEN_END) return false;
	bool ok = true, bad = false;
	int n = 0;
	// After a rejected GM or BO the loop still reads to the closing bracket, so the file is left
	// past this game.
	for (game_token_read_ggf(f, &token); token.kind != TOKEN_CLOSE; game_token_read_ggf(f, &token)) {
		if (token.kind == TOKEN_END || token.kind == TOKEN_ERROR) return false;
		if (!ok || token.kind != TOKEN_PROPERTY) continue;
		const char* name = token.name;
		const char* value = token.value;
		if (std::strcmp(name, "GM") == 0) ok = std::strcmp(value, "othello") == 0;
		else if (std::strcmp(name, "BO") == 0) {
			// The value must start with '8' and one separator; board_set reads the squares after
			// them and returns the side to move, or EMPTY on failure.
			const int player = value[0] == '8' && value[1] ? board_set(&game->initial_board, value + 2) : EMPTY;
			ok = player != EMPTY;
			game->player = static_cast<std::uint8_t>(player);
		} else if (std::strcmp(name, "PB") == 0) game_set_name(game, BLACK, value);
		else if (std::strcmp(name, "PW") == 0) game_set_name(game, WHITE, value);
		else if (std::strcmp(name, "DT") == 0) {
			// Parts missing from the date keep these defaults, so a value with only a day leaves
			// the hour at -1, meaning no time.
			int d[6] = {0, 0, 0, -1, 0, 0};
			std::sscanf(value, "%d.%d.%d_%d:%d:%d", d, d + 1, d + 2, d + 3, d + 4, d + 5);
			game->date = {static_cast<std::int16_t>(d[0]), static_cast<std::uint8_t>(d[1]), static_cast<std::uint8_t>(d[2]),
			              static_cast<std::int8_t>(d[3]), static_cast<std::uint8_t>(d[4]), static_cast<std::uint8_t>(d[5]), 0};
		} else if (std::strcmp(name, "B") == 0 || std::strcmp(name, "W") == 0) bad |= !game_token_add_move(game, &n, value);
	}
	// A game of another kind is skipped silently, while a bad move or a failed check is reported.
	if (!ok) return false;
	if (bad || !game_check(game)) {
		report_warning("error while importing a GGF game\n");
		return false;
	}
	return true;
}

void game_write_ggf(const Game* game, FILE* f)
{
	// RE is game_score's result, which is -127 for an unfinished game.
	std::fprintf(f, "(;GM[othello]PC[Vexo]PB[%s]PW[%s]RE[%+d.000]BO[8 ", game->name[0], game->name[1], game_score(game));
	const Board& b = game->initial_board;
	const u64 black = game->player == BLACK ? b.player : b.opponent, white = game->player == BLACK ? b.opponent : b.player;
	for (int x = 0; x < 64; ++x) {
		std::fputc((black & x_to_bit[x]) ? '*' : (white & x_to_bit[x]) ? 'O' : '-', f);
		if (x % 8 == 7) std::fputc(' ', f);
	}
	std::fprintf(f, "%c]", game->player == BLACK ? '*' : 'O');
	game_walk(game, [f](const Board&, int colour, int x, bool passed) {
		const char mover = colour == BLACK ? 'B' : 'W';
		// A pass before this move is written as PA by the other colour.
		if (passed) std::fprintf(f, "%c[PA]", colour == BLACK ? 'W' : 'B');
		char text[4];
		std::fprintf(f, "%c[%s]", mover, move_to_string(x, BLACK, text));
	});
	std::fputs(";)\n", f);
}
