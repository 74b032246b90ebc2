// SGF (FF[4], GM[2]): the game tree of the Smart Game Format, main line only.
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/records/game_io.h"
#include "engine/records/game_token.h"

#include <cstring>
#include <ctime>

// The squares of a set-up list ("d5 e4"); false for an item that is none.
static bool add_setup(u64* discs, const char* value)
{
	// Items are squares separated by blanks, as read_property joins a list: "d5 e4" sets both
	// bits. A one-character tail ends the loop instead of stepping past the terminator.
	for (const char* s = value; *s;) {
		while (*s == ' ') ++s;
		if (!*s) break;
		const char square[3] = {s[0], s[1], '\0'};
		const int x = string_to_coordinate(square);
		if (x >= 64) return false;
		*discs |= x_to_bit[x];
		s += s[1] ? 2 : 1;
	}
	return true;
}

bool game_read_sgf(Game* game, FILE* f)
{
	GameToken token;
	game_init(game);
	game_token_read_sgf(f, &token);
	// A first token other than "(" (end of file or junk) means there is no game.
	if (token.kind != TOKEN_OPEN) return false;
	// depth counts the open trees; the loop ends when the outermost ")" closes.
	int depth = 1, n = 0;
	bool ok = true, bad = false;
	// Set-up: the discs of AB and AW replace the initial ones; PL the side.
	u64 setup[2] = {0, 0};
	int to_move = BLACK;
	while (depth > 0) {
		game_token_read_sgf(f, &token);
		if (token.kind == TOKEN_END) return false;
		if (token.kind == TOKEN_OPEN) ++depth;
		else if (token.kind == TOKEN_CLOSE) --depth;
		// After a GM or SZ mismatch, properties are ignored, but the tree is still read to its end
		// so that the stream stops after this game.
		if (token.kind != TOKEN_PROPERTY || !ok) continue;
		const char* name = token.name;
		const char* value = token.value;
		if (std::strcmp(name, "GM") == 0) ok = std::strcmp(value, "2") == 0;
		else if (std::strcmp(name, "SZ") == 0) ok = std::strcmp(value, "8") == 0;
		else if (std::strcmp(name, "PB") == 0) game_set_name(game, BLACK, value);
		else if (std::strcmp(name, "PW") == 0) game_set_name(game, WHITE, value);
		else if (std::strcmp(name, "B") == 0 || std::strcmp(name, "W") == 0) bad |= !game_token_add_move(game, &n, value);
		else if (std::strcmp(name, "AB") == 0 || std::strcmp(name, "AW") == 0) bad |= !add_setup(&setup[name[1] == 'W'], value);
		else if (std::strcmp(name, "PL") == 0) to_move = value[0] == 'W' || value[0] == 'w' ? WHITE : BLACK;
	}
	if (!ok) return false;
	// The set-up replaces the initial board only when some AB or AW disc was given; the board is
	// stored side to move first.
	if (setup[BLACK] | setup[WHITE]) {
		game->player = static_cast<std::uint8_t>(to_move);
		game->initial_board = to_move == BLACK ? Board{setup[BLACK], setup[WHITE]} : Board{setup[WHITE], setup[BLACK]};
		// A square on both lists makes the game unreadable.
		bad |= (setup[BLACK] & setup[WHITE]) != 0;
		// The moves were hashed by ply alone: they stay valid.
	}
	if (bad || !game_check(game)) {
		report_warning("error while importing a SGF game\n");
		return false;
	}
	return true;
}

// The initial discs of one colour: "AB[d5][e4]".
static void write_setup(const char* property, u64 discs, FILE* f)
{
	if (discs == 0) return;
	std::fputs(property, f);
	char text[4];
	for (int x = 0; x < 64; ++x)
		if (discs & x_to_bit[x]) std::fprintf(f, "[%s]", move_to_string(x, WHITE, text));
}

void game_write_sgf(const Game* game, FILE* f, bool multiline)
{
	const char* newline = multiline ? "\n" : "";
	const std::time_t now = std::time(nullptr);
	std::tm tm;
	localtime_r(&now, &tm);
	// DT is the date of writing, not the date of the game.
	std::fprintf(f, "(;FF[4]GM[2]AP[vexo:%s]%sPC[Vexo]DT[%04d-%02d-%02d]%s", VEXO_VERSION, newline, tm.tm_year + 1900, tm.tm_mon + 1,
	             tm.tm_mday, newline);
	std::fprintf(f, "PB[%s]PW[%s]%sSZ[8]", game->name[0], game->name[1], newline);
	const Board& b = game->initial_board;
	const int player = game->player;
	// The initial discs are always written out, even for the usual start.
	write_setup("AB", player == BLACK ? b.player : b.opponent, f);
	write_setup("AW", player == BLACK ? b.opponent : b.player, f);
	std::fprintf(f, "PL[%c]%s", player == BLACK ? 'B' : 'W', newline);
	// A positive score is a win for the colour that opened the game. With black first, 10 gives
	// "RE[B+10]" and -6 gives "RE[W+6]"; below -64 the result is void.
	const int s = game_score(game);
	const char first = player == BLACK ? 'B' : 'W', second = player == BLACK ? 'W' : 'B';
	if (s < -64) std::fputs("RE[Void]", f);
	else if (s > 0) std::fprintf(f, "RE[%c%+d]", first, s);
	else if (s < 0) std::fprintf(f, "RE[%c%+d]", second, -s);
	else std::fputs("RE[0]", f);
	std::fputs(newline, f);
	game_walk(game, [&](const Board&, int colour, int x, bool passed) {
		if (passed) {
			const int passer = !colour;
			std::fprintf(f, "%c[PA];", passer == BLACK ? 'B' : 'W');
			if (passer != player) std::fputs(newline, f);
		}
		char text[4];
		std::fprintf(f, "%c[%s];", colour == BLACK ? 'B' : 'W', move_to_string(x, WHITE, text));
		// Breaking the line only after the second side's moves puts one pair of moves per line in
		// multiline mode.
		if (colour != player) std::fputs(newline, f);
	});
	std::fputs(")\n", f);
}
