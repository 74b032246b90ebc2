// PGN as Othello programs write it: tags, numbered moves, a result; and the
// FEN text of a starting position.
#include "engine/control/report.h"
#include "engine/records/game_io.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <strings.h>

// Sorts the discs by colour rather than by side to move, then writes rank 8 first, files a to h,
// at square 8 * rank + file. A rank with only a black disc on d and a white one on e becomes
// "3pP3". The fixed tail " b - - 0 1" takes ten characters, so `text` needs room for up to 64 + 7
// + 10 + 1 = 82.
void game_fen_write(const Board* board, int player, char* text)
{
	const u64 black = player == BLACK ? board->player : board->opponent;
	const u64 white = player == BLACK ? board->opponent : board->player;
	char* t = text;
	for (int rank = 7; rank >= 0; --rank) {
		int run = 0;
		for (int file = 0; file < 8; ++file) {
			const u64 bit = x_to_bit[8 * rank + file];
			if (!((black | white) & bit)) {
				++run;
				continue;
			}
			if (run) *t++ = static_cast<char>('0' + run), run = 0;
			*t++ = (black & bit) ? 'p' : 'P';
		}
		if (run) *t++ = static_cast<char>('0' + run);
		if (rank) *t++ = '/';
	}
	std::strcpy(t, player == BLACK ? " b - - 0 1" : " w - - 0 1");
}

// On any error the board is left untouched and EMPTY is returned; a valid text stores the board
// side to move first.
int game_fen_read(const char* text, Board* board)
{
	u64 black = 0, white = 0;
	int square = 0; // counted from a8, rank by rank
	const char* s = text;
	for (; *s && *s != ' ' && *s != '['; ++s) {
		if (*s == '/') {
			// A slash is accepted only at a rank boundary, after at least one rank.
			if (square == 0 || square % 8 != 0) return EMPTY;
			continue;
		}
		// A digit skips that many squares; "9" falls to the error branch, and a run past the last
		// square is caught below.
		if (*s >= '1' && *s <= '8') {
			square += *s - '0';
		} else if (*s == 'p' || *s == 'P') {
			if (square >= 64) return EMPTY;
			// Square 0 (a8) maps to x = 56 and square 63 (h1) to x = 7.
			const u64 bit = x_to_bit[8 * (7 - square / 8) + square % 8];
			(*s == 'p' ? black : white) |= bit;
			++square;
		} else {
			return EMPTY;
		}
		if (square > 64) return EMPTY;
	}
	// Board programs that play Othello as a drop game append the discs
	// each side holds in brackets; they do not change the position.
	if (*s == '[') {
		const char* end = std::strchr(s, ']');
		if (end == nullptr) return EMPTY;
		s = end + 1;
	}
	// All 64 squares must be accounted for, and a space must come before the side letter.
	if (square != 64 || *s != ' ') return EMPTY;
	const int player = s[1] == 'b' ? BLACK : s[1] == 'w' ? WHITE : EMPTY;
	if (player == BLACK) *board = {black, white};
	else if (player == WHITE) *board = {white, black};
	return player;
}

namespace {

// The characters a tag name or value holds, and what they may not contain.
struct PgnText {
	char text[257];
	int n;
	void add(int c, const char* too_long)
	{
		if (n < 256) text[n++] = static_cast<char>(c);
		else report_warning("%s", too_long);
	}
};

// The reader is driven one character at a time. States: 0 start, 1 tag name, 2 after a tag, 3
// quoted value, 4 after its closing quote, 5 a number, 6 after its dot, 7 inside a move, 8 after a
// move, 9 a result, 10 a blank after the result.
struct PgnReader {
	Game* game;
	int state = 0;
	int n_moves = 0;
	bool bad = false;
	bool seen = false; // a tag or a move: there is a game
	PgnText name{}, value{};
	// Holds up to four letters, enough to spell a pass; the square's column is the last letter.
	char move[5] = {};
	int move_length = 0;

	void apply_tag()
	{
		name.text[name.n] = value.text[value.n] = '\0';
		const char* v = value.text;
		if (std::strcmp(name.text, "black") == 0) game_set_name(game, BLACK, v);
		else if (std::strcmp(name.text, "white") == 0) game_set_name(game, WHITE, v);
		else if (std::strcmp(name.text, "date") == 0) {
			int y = 0, m = 0, d = 0;
			std::sscanf(v, "%d.%d.%d", &y, &m, &d);
			game->date.year = static_cast<std::int16_t>(y), game->date.month = static_cast<std::uint8_t>(m);
			game->date.day = static_cast<std::uint8_t>(d);
		} else if (std::strcmp(name.text, "time") == 0) {
			int h = game->date.hour, m = 0, s = 0;
			std::sscanf(v, "%d:%d:%d", &h, &m, &s);
			game->date.hour = static_cast<std::int8_t>(h), game->date.minute = static_cast<std::uint8_t>(m);
			game->date.second = static_cast<std::uint8_t>(s);
		} else if (std::strcmp(name.text, "fen") == 0) {
			Board b;
			const int player = game_fen_read(v, &b);
			// The side is stored even for a malformed text so that game_read_pgn's check on the
			// side sees it; the board is replaced only for a valid text.
			game->player = static_cast<std::uint8_t>(player);
			if (player != EMPTY) game->initial_board = b;
		}
	}

	void end_name()
	{
		while (name.n > 0 && std::isspace(static_cast<unsigned char>(name.text[name.n - 1]))) --name.n;
		for (int i = 0; i < name.n; ++i) name.text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name.text[i])));
	}

	void store_move(int digit)
	{
		// A digit completes a square with the last letter read: "f" then "5" gives "f5". Moves
		// past the 60th are dropped without a warning.
		const char square[3] = {move[move_length - 1], static_cast<char>(digit), '\0'};
		const int x = string_to_coordinate(square);
		if (x >= 64) bad = true;
		else if (n_moves < 60) game_set_move(game, n_moves++, x);
		seen = true;
		state = 8;
	}

	// One character; false when it begins the next game.
	bool read(int c, FILE* f)
	{
		if (state == 1 && !std::strchr("\"[]{*", c)) return name.add(c, "info tag too long, will be truncated."), true;
		// A quoted value is text up to its closing quote: xboard's FEN tags
		// hold brackets.
		if (state == 3 && c != '"') return value.add(c, "info value too long, will be truncated."), true;
		const bool letter = std::isalpha(c) || c == '@';
		if (c == '"') {
			if (state == 1) end_name(), value.n = 0, state = 3;
			else if (state == 3) apply_tag(), seen = true, state = 4;
		} else if (c == '[') {
			// After a move or a result, a bracket opens the next game. It is pushed back so that
			// the next call of game_read_pgn reads it first, and false ends this game.
			if (state == 0 || state == 2) name.n = 0, state = 1;
			else if (state == 8 || state == 10) return std::ungetc(c, f), false;
			else report_warning("unexpected '['");
		} else if (c == ']') {
			if (state == 4) state = 2;
			else report_warning("unmatched ']'");
		} else if (c == '{') {
			while ((c = std::getc(f)) != EOF && c != '}') {
			}
		} else if (std::isdigit(c)) {
			// After the tags or a move, a digit starts either a move number ("12.") or a result
			// ("1-0").
			if (state == 2 || state == 8) state = 5;
			else if (state == 7) store_move(c);
			else if (state != 5 && state != 9) report_warning("unexpected digit %c", c);
		} else if (c == '.') {
			if (state == 5 || state == 6) state = 6;
			else report_warning("unexpected '.'");
		} else if (c == '-') {
			if (state == 5) state = 9;
			else if (state != 6 && state != 8) report_warning("unexpected '-'");
		} else if (c == '*') {
			if (state == 8) state = 9, report_warning("uncomplete game.");
			else report_warning("unexpected '*' %d", state);
		} else if (letter && (state == 6 || state == 8 || state == 7)) {
			if (state != 7) move_length = 0, state = 7;
			if (move_length < 4) move[move_length++] = static_cast<char>(c);
			move[move_length] = '\0';
			// xboard writes a pass as a drop of nothing.
			if (strcasecmp(move, "pass") == 0 || std::strcmp(move, "@@@@") == 0) seen = true, state = 8;
		} else if (c == '/' && (state == 5 || state == 9)) {
			// the halves of a drawn result, "1/2-1/2"
		} else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
			if (state == 9 || state == 10) state = 10;
		} else {
			report_warning("unexpected %c", c);
		}
		return true;
	}
};

} // namespace

bool game_read_pgn(Game* game, FILE* f)
{
	game_init(game);
	PgnReader reader;
	reader.game = game;
	for (int c; (c = std::getc(f)) != EOF && reader.read(c, f);) {
	}
	if (!reader.seen) return false;
	// The stream already sits at the next game's bracket or at the end, so the caller can go on
	// after a dropped game.
	if (reader.bad || game->player > WHITE || !game_check(game)) {
		report_warning("error while importing a PGN game\n");
		return false;
	}
	return true;
}

static void write_date(const GameDate& d, FILE* f)
{
	if (d.year == 0 || d.month == 0) {
		int year = d.year;
		if (year == 0) {
			const std::time_t now = std::time(nullptr);
			std::tm tm;
			localtime_r(&now, &tm);
			year = tm.tm_year + 1900;
		}
		std::fprintf(f, "[Date \"%d.??.??\"]\n", year);
	} else if (d.day == 0) {
		std::fprintf(f, "[Date \"%d.%d.??\"]\n", d.year, d.month);
	} else {
		std::fprintf(f, "[Date \"%d.%d.%d\"]\n", d.year, d.month, d.day);
	}
}

void game_write_pgn(const Game* game, FILE* f)
{
	// A positive a gives "1-0" and names name[0], the one written as Black. A score below -64
	// means no result. A score of 10 gives a = 5 and "37-27"; an odd score loses its half, so 9
	// gives a = 4.
	const int a = game_score(game) / 2;
	const char* result = a < -32 ? "*" : a < 0 ? "0-1" : a > 0 ? "1-0" : "1/2-1/2";
	const char* winner = a < -32 ? nullptr : a < 0 ? game->name[1] : a > 0 ? game->name[0] : nullptr;
	std::fprintf(f, "[Event \"?\"]\n[Site \"vexo\"]\n");
	write_date(game->date, f);
	if (game->date.hour != -1) std::fprintf(f, "[Time \"%d:%d:%d\"]\n", game->date.hour, game->date.minute, game->date.second);
	std::fprintf(f, "[Round \"?\"]\n[Black \"%s\"]\n[White \"%s\"]\n[Result \"%s\"]\n", game->name[0], game->name[1], result);
	Board start;
	board_init(&start);
	// The FEN tag is written only for a game that does not begin at the usual start with black to
	// move.
	if (!board_equal(&game->initial_board, &start) || game->player != BLACK) {
		char fen[96];
		game_fen_write(&game->initial_board, game->player, fen);
		std::fprintf(f, "[FEN \"%s\"]\n", fen);
	}
	std::fputc('\n', f);
	int column = 0, items = 0;
	const auto item = [&](int side, const char* text) {
		// Only the side that opens the game gets a move number. `items` counts both sides' items
		// and passes, so items 0 and 1 come under "1. " and items 2 and 3 under "2. ".
		const bool numbered = side == game->player;
		if (column > (numbered ? 73 : 77)) std::fputc('\n', f), column = 0;
		else std::fputc(' ', f), ++column;
		if (numbered) column += std::fprintf(f, "%d. ", items / 2 + 1);
		std::fputs(text, f);
		column += 2;
		++items;
	};
	game_walk(game, [&](const Board&, int colour, int x, bool passed) {
		// The side that passed (!colour) gets a "pass" item, so the numbering keeps alternating.
		if (passed) item(!colour, "pass");
		char text[4];
		item(colour, move_to_string(x, WHITE, text));
	});
	if (winner) std::fprintf(f, "\n{%s wins %d-%d}", winner, 32 + a, 32 - a);
	else if (a == 0) std::fprintf(f, "\n{Draw 32-32}");
	std::fprintf(f, " %s\n\n\n", result);
}
