#include "engine/protocols/nboard.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/book/book_file.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/play_print.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/game_token.h"
#include "engine/search/root.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

FILE* nboard_log;
// Guards the log and keeps whole lines together on standard output: the
// observer may write from a search thread.
std::mutex nboard_lock;
// While a hint runs, each finished search is also given as a hint line.
bool hinting;

void write_line(FILE* stream, const char* prefix, const char* log_prefix, const char* format, va_list args)
{
	va_list copy;
	va_copy(copy, args);
	std::lock_guard<std::mutex> hold(nboard_lock);
	std::fputs(prefix, stream);
	std::vfprintf(stream, format, args);
	std::fputc('\n', stream);
	std::fflush(stream);
	if (nboard_log) {
		std::fprintf(nboard_log, "%s\"", log_prefix);
		std::vfprintf(nboard_log, format, copy);
		std::fputs("\"\n", nboard_log);
		std::fflush(nboard_log);
	}
	va_end(copy);
}

// A line as the hint lines give it: moves run together, padded to ten
// columns, so that the board program reads it as one word.
std::string line_text(const Line* line)
{
	char* text = nullptr;
	size_t size = 0;
	FILE* f = open_memstream(&text, &size);
	if (f == nullptr) return "";
	line_print(line, 10, "", f);
	std::fclose(f);
	std::string s(text, size);
	std::free(text);
	return s;
}

// A board program wants a move in capitals, "PA" for a pass.
const char* move_text(int x, char text[4])
{
	return move_to_string(x, BLACK, text);
}

void nboard_observer(Result* result)
{
	{
		std::lock_guard<std::mutex> hold(nboard_lock);
		if (nboard_log) {
			std::fputs("vexo> ", nboard_log);
			result_print_line(result, nboard_log);
			std::fputc('\n', nboard_log);
			std::fflush(nboard_log);
		}
	}
	spin_lock(&result->lock);
	Line pv = result->pv;
	const int move = result->move, score = result->score, depth = result->depth;
	const unsigned long long nodes = result->n_nodes;
	const double seconds = static_cast<double>(result->time) / 1000.0;
	spin_unlock(&result->lock);
	// A search stopped before its first iteration has a move but no line.
	if (pv.n_moves == 0 && move != NOMOVE) line_push(&pv, move);
	if (hinting && pv.n_moves > 0) nboard_send("search %s %d 0 %d", line_text(&pv).c_str(), score, depth);
	nboard_send("nodestats %llu %.2f", nodes, seconds);
}

// The controller's console output (its search table, its book rows) is not
// NBoard's: it works silently and its results come back through the
// observer and the replies below.
template <typename F>
void quietly(F f)
{
	const int verbose = options.verbose;
	options.verbose = 0;
	f();
	options.verbose = verbose;
}

// The game of "set game": its starting position and its moves, passes
// included where the side to move has none.
struct SetGame {
	Board board;
	int player;
	std::vector<int> moves;
};

// The moves replayed on the starting position: an implicit pass is added
// where the side to move has no move, a needless pass is dropped, and any
// other move must be legal.
bool replay(const std::vector<int>& squares, SetGame* game)
{
	Board b = game->board;
	for (const int x : squares) {
		if (x == PASS) {
			if (board_must_pass(&b)) {
				board_pass(&b);
				game->moves.push_back(PASS);
			}
			continue;
		}
		if (board_must_pass(&b)) {
			board_pass(&b);
			game->moves.push_back(PASS);
		}
		if ((b.player | b.opponent) & x_to_bit[x]) return false;
		Move move;
		board_get_move(&b, x, &move);
		if (move.flipped == 0) return false;
		board_play(&b, &move);
		game->moves.push_back(x);
	}
	return game->moves.size() <= PLAY_GAME_SIZE;
}

// GGF text: anything up to "(;", then properties up to ";)". GM must be
// othello, BO an 8x8 board with its side to move; B and W are the moves,
// of which only the first two characters count (a board program appends
// evaluations and clock times after slashes). Other properties (names,
// comments, clocks) do not change the position.
bool ggf_parse(const char* text, SetGame* game)
{
	board_init(&game->board);
	game->player = BLACK;
	game->moves.clear();
	const size_t size = std::strlen(text);
	if (size == 0) return false;
	FILE* f = fmemopen(const_cast<char*>(text), size, "r");
	if (f == nullptr) return false;
	std::vector<int> squares;
	GameToken token;
	do game_token_read_ggf(f, &token);
	while (token.kind != TOKEN_OPEN && token.kind != TOKEN_END);
	bool ok = token.kind == TOKEN_OPEN;
	while (ok) {
		game_token_read_ggf(f, &token);
		if (token.kind == TOKEN_CLOSE) break;
		if (token.kind != TOKEN_PROPERTY) {
			ok = false;
		} else if (std::strcmp(token.name, "GM") == 0) {
			ok = std::strcmp(token.value, "othello") == 0;
		} else if (std::strcmp(token.name, "BO") == 0) {
			ok = token.value[0] == '8' && token.value[1] != '\0' && (game->player = board_set(&game->board, token.value + 2)) != EMPTY;
		} else if (std::strcmp(token.name, "B") == 0 || std::strcmp(token.name, "W") == 0) {
			const char square[3] = {token.value[0], token.value[0] ? token.value[1] : '\0', '\0'};
			const int x = string_to_coordinate(square);
			ok = x != NOMOVE && squares.size() < 2 * PLAY_GAME_SIZE;
			squares.push_back(x);
		}
	}
	std::fclose(f);
	return ok && replay(squares, game);
}

void set_game(Play* play, const SetGame& game)
{
	play_stop_pondering(play);
	play->initial_board = game.board;
	play->initial_player = game.player;
	play_new(play);
	for (const int x : game.moves) play_move_code(play, x);
}

using Handler = bool (*)(UI* ui, const char* param);

bool version(UI*, const char* param)
{
	// Board programs of today say "nboard 2"; the first ones said 1.
	char word[8];
	parse_word(param, word, 7);
	if (std::strcmp(word, "1") != 0 && std::strcmp(word, "2") != 0)
		nboard_error("Vexo expected \"nboard 1\" or \"nboard 2\" protocol");
	return true;
}

bool depth(UI*, const char* param)
{
	options.level = static_cast<int>(options_clamp(parse_int(param, 21), 0, 60, "level"));
	nboard_send("set myname Vexo%d", options.level);
	return true;
}

// The board program sends its draw value whatever the engine; the search
// scores draws as draws, so there is nothing to set.
bool contempt(UI*, const char*)
{
	return true;
}

bool game(UI* ui, const char* param)
{
	SetGame g;
	if (ggf_parse(param, &g)) set_game(&ui->play[0], g);
	else nboard_error("Cannot parse game \"%s\"", param);
	return true;
}

bool move(UI* ui, const char* param)
{
	if (!play_user_move(&ui->play[0], param, false)) nboard_error("Cannot parse move \"%s\"", param);
	return true;
}

bool hint(UI* ui, const char* param)
{
	const int n = parse_int(param, 32);
	nboard_send("status Vexo is thinking");
	hinting = true;
	quietly([&] { play_hint(&ui->play[0], n < 1 ? 1 : n > 60 ? 60 : n); });
	hinting = false;
	nboard_send("status Vexo is waiting");
	return true;
}

bool go(UI* ui, const char*)
{
	Play* play = &ui->play[0];
	if (play_is_game_over(play)) {
		nboard_error("Cannot go: the game is over");
		return true;
	}
	nboard_send("status Vexo is thinking");
	quietly([&] { play_go(play, false); });
	nboard_observer(&play->result);
	char text[4];
	// Board programs read "move/eval/time"; a space instead of the slashes
	// would lose the evaluation and the time.
	nboard_send("=== %s/%.2f/%.1f", move_text(play->result.move, text), static_cast<double>(play->result.score),
	            static_cast<double>(play->result.time) / 1000.0);
	nboard_send("status Vexo is waiting");
	return true;
}

bool ping(UI*, const char* param)
{
	nboard_send("pong %s", param);
	return true;
}

bool learn(UI* ui, const char*)
{
	nboard_send("status Vexo is learning");
	quietly([&] { play_store(&ui->play[0]); });
	// The board program waits for this word before it goes on.
	nboard_send("learned");
	nboard_send("status Vexo is waiting");
	return true;
}

bool quit(UI*, const char*)
{
	return false;
}

// "set depth", "set game" and "set contempt" arrive as depth, game and
// contempt: parse_command drops the "set".
const struct {
	const char* name;
	Handler run;
} commands[] = {
    {"nboard", version}, {"depth", depth}, {"contempt", contempt}, {"game", game}, {"move", move}, {"hint", hint},
    {"go", go},          {"ping", ping},   {"learn", learn},       {"quit", quit}, {"eof", quit},
};

} // namespace

void nboard_send(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	write_line(stdout, "", "sent> ", format, args);
	va_end(args);
}

void nboard_error(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	write_line(stderr, "Error: ", "error> ", format, args);
	va_end(args);
}

bool nboard_command(UI* ui, const char* cmd, const char* param)
{
	if (cmd == nullptr || *cmd == '\0') return true;
	if (param == nullptr) param = "";
	for (const auto& c : commands)
		if (std::strcmp(cmd, c.name) == 0) return c.run(ui, param);
	// The first board programs sent a move alone on its line.
	if (!play_user_move(&ui->play[0], cmd, true)) nboard_error("unknown command \"%s\" \"%s\"", cmd, param);
	return true;
}

void nboard_init(UI* ui)
{
	ui_play_init(ui, nboard_observer);
	ui->mode = 3;
	if (options.ui_log_file && nboard_log == nullptr) {
		nboard_log = std::fopen(options.ui_log_file, "w");
		if (nboard_log == nullptr) report_warning("cannot open the log file %s\n", options.ui_log_file);
	}
}

void nboard_loop(UI* ui)
{
	char* cmd = nullptr;
	char* param = nullptr;
	for (;;) {
		{
			std::lock_guard<std::mutex> hold(nboard_lock);
			if (nboard_log) {
				play_print(&ui->play[0], nboard_log);
				std::fflush(nboard_log);
			}
		}
		ui_event_wait(ui, &cmd, &param);
		{
			std::lock_guard<std::mutex> hold(nboard_lock);
			if (nboard_log) {
				std::fprintf(nboard_log, "received< \"%s %s\"\n", cmd ? cmd : "", param ? param : "");
				std::fflush(nboard_log);
			}
		}
		if (!nboard_command(ui, cmd, param)) break;
	}
	std::free(cmd);
	std::free(param);
}

void nboard_free(UI* ui)
{
	book_close(&ui->book);
	play_release(&ui->play[0]);
	std::lock_guard<std::mutex> hold(nboard_lock);
	if (nboard_log) std::fclose(nboard_log);
	nboard_log = nullptr;
}
