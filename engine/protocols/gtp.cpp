#include "engine/protocols/gtp.h"

#include "engine/board/move.h"
#include "engine/book/book_file.h"
#include "engine/control/event.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/play_print.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/search/root.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

FILE* gtp_log;
// Guards the log: the observer may write from a search thread.
std::mutex gtp_lock;

// The byo-yomi of the last time_settings, which time_left needs to share
// a clock between the stones still to play.
struct ByoYomi {
	double seconds = 0.0;
	double stones = 0.0;
} byo_yomi;

// The passes the engine played on its own to bring the named colour to
// move, by index in the game record: a controller never sent them, so an
// undo takes them back together with the move that followed them.
std::array<bool, PLAY_GAME_SIZE> automatic_pass;

// A reply's id: GTP answers with the id of the command when it had one.
struct Id {
	int value;
	bool given;
};

void reply(char mark, const char* log_prefix, const char* text, Id id)
{
	if (id.given) std::printf("%c %d %s\n\n", mark, id.value, text);
	else std::printf("%c %s\n\n", mark, text);
	std::fflush(stdout);
	std::lock_guard<std::mutex> hold(gtp_lock);
	if (gtp_log) {
		std::fprintf(gtp_log, "%s\"%s\"\n", log_prefix, text);
		std::fflush(gtp_log);
	}
}

void gtp_success(const char* text, Id id)
{
	reply('=', "sent> ", text, id);
}

void gtp_failure(const char* text, Id id)
{
	reply('?', "error> ", text, id);
}

void gtp_observer(Result* result)
{
	std::lock_guard<std::mutex> hold(gtp_lock);
	if (gtp_log) {
		result_print_line(result, gtp_log);
		std::fputc('\n', gtp_log);
		std::fflush(gtp_log);
	}
}

// The next word of `*s` as a number, and `*s` past it. A word that is not
// wholly a finite number (or is too long to be a sensible one) fails, so
// that "komi 6.5x" is refused rather than read as 6.5.
bool read_number(const char** s, double* x)
{
	char word[32];
	const char* next = parse_word(*s, word, 31);
	if (*next && !std::isspace(static_cast<unsigned char>(*next))) return false;
	const char* end = parse_real(word, x);
	if (end == word || *end != '\0') return false;
	*s = next;
	return true;
}

// Seconds as milliseconds, kept within what the clocks can hold.
long long milliseconds(double seconds)
{
	return static_cast<long long>(std::fmin(std::fmax(seconds * 1000.0, -9.0e18), 9.0e18));
}

// GTP names colours in full or by their initial, in any case; EMPTY for
// anything else.
int read_colour(const char* param, const char** rest)
{
	char word[8];
	*rest = parse_word(param, word, 6);
	if (strcasecmp(word, "black") == 0 || strcasecmp(word, "b") == 0) return BLACK;
	if (strcasecmp(word, "white") == 0 || strcasecmp(word, "w") == 0) return WHITE;
	return EMPTY;
}

// Room in the game record for a pass and a move. play_update does not look,
// and a game from a set-up board may hold more passes than real games do.
bool record_full(const Play* play)
{
	return play->i_game + 2 > PLAY_GAME_SIZE;
}

void mark_last_move(const Play* play, bool automatic)
{
	automatic_pass[play->i_game - 1] = automatic;
}

// Every move command names its colour, but an Othello pass is forced, so a
// controller may skip it: a colour not to move is brought to move by a pass
// when the side to move has none. False, with the failure sent, when the
// command cannot go on. A finished game is left as it is.
bool turn_to(Play* play, int colour, Id id)
{
	if (colour == EMPTY) {
		gtp_failure("syntax error (wrong or missing color)", id);
		return false;
	}
	if (colour == play->player || board_is_game_over(&play->board)) return true;
	if (!board_must_pass(&play->board)) {
		gtp_failure("wrong color", id);
		return false;
	}
	if (record_full(play)) {
		gtp_failure("game record full", id);
		return false;
	}
	play_move_code(play, PASS);
	mark_last_move(play, true);
	return true;
}

// A move text that makes up the whole word, played when legal. A pass in a
// finished game is taken and changes nothing: a controller may pass to end
// the game, as in Go.
bool play_move_word(Play* play, const char* text)
{
	Move move;
	const char* next = parse_move(text, &play->board, &move);
	if (next == text || (*next && !std::isspace(static_cast<unsigned char>(*next)))) return false;
	if (board_is_game_over(&play->board)) return move.x == PASS;
	if (record_full(play)) return false;
	play_update(play, &move);
	mark_last_move(play, false);
	return true;
}

using Handler = bool (*)(UI* ui, const char* param, Id id);

bool protocol_version(UI*, const char*, Id id)
{
	gtp_success("2", id);
	return true;
}

bool name(UI*, const char*, Id id)
{
	gtp_success("Vexo", id);
	return true;
}

bool version(UI*, const char*, Id id)
{
	gtp_success(VEXO_VERSION, id);
	return true;
}

bool known_command(UI* ui, const char* param, Id id);
bool list_commands(UI* ui, const char* param, Id id);

bool quit(UI*, const char*, Id id)
{
	gtp_success("", id);
	return false;
}

bool boardsize(UI*, const char* param, Id id)
{
	double n;
	if (!read_number(&param, &n)) gtp_failure("syntax error", id);
	else if (n != 8.0) gtp_failure("unacceptable size", id);
	else gtp_success("", id);
	return true;
}

bool clear_board(UI* ui, const char*, Id id)
{
	play_new(&ui->play[0]);
	gtp_success("", id);
	return true;
}

// Othello has no komi: the number is only checked.
bool komi(UI*, const char* param, Id id)
{
	double x;
	if (read_number(&param, &x)) gtp_success("", id);
	else gtp_failure("syntax error", id);
	return true;
}

bool play(UI* ui, const char* param, Id id)
{
	Play* p = &ui->play[0];
	const int before = p->i_game;
	const char* move;
	if (!turn_to(p, read_colour(param, &move), id)) return true;
	if (play_move_word(p, move)) {
		gtp_success("", id);
	} else {
		// The pass made for this move goes with it.
		while (p->i_game > before) play_undo(p);
		gtp_failure("illegal move", id);
	}
	return true;
}

// The engine's move for the colour, played into the game when `update`.
bool engine_move(UI* ui, const char* param, Id id, bool update)
{
	Play* p = &ui->play[0];
	const char* rest;
	if (!turn_to(p, read_colour(param, &rest), id)) return true;
	if (board_is_game_over(&p->board)) {
		gtp_success("pass", id);
		return true;
	}
	if (update && record_full(p)) {
		gtp_failure("game record full", id);
		return true;
	}
	play_go(p, update);
	if (update) mark_last_move(p, false);
	char text[4];
	gtp_success(p->result.move == PASS ? "pass" : move_to_string(p->result.move, WHITE, text), id);
	return true;
}

bool genmove(UI* ui, const char* param, Id id)
{
	return engine_move(ui, param, id, true);
}

bool reg_genmove(UI* ui, const char* param, Id id)
{
	return engine_move(ui, param, id, false);
}

bool undo(UI* ui, const char*, Id id)
{
	Play* p = &ui->play[0];
	if (p->i_game == 0) {
		gtp_failure("cannot undo", id);
		return true;
	}
	do play_undo(p);
	while (p->i_game > 0 && automatic_pass[p->i_game - 1]);
	gtp_success("", id);
	return true;
}

bool time_settings(UI* ui, const char* param, Id id)
{
	double main_time, byo_time, stones;
	if (!read_number(&param, &main_time) || !read_number(&param, &byo_time) || !read_number(&param, &stones)) {
		gtp_failure("syntax error", id);
		return true;
	}
	byo_yomi = {byo_time, stones};
	options.play_type = stones <= 0.0 ? PLAY_TIME_PER_GAME : PLAY_TIME_PER_MOVE;
	options.time = options_clamp(milliseconds(main_time), 1000, OPTIONS_TIME_MAX, "time");
	// The settings may come after clear_board: the clocks start again from
	// them, as they would at a new game.
	for (PlayClock& c : ui->play[0].time) c.left = options.time;
	gtp_success("", id);
	return true;
}

bool time_left(UI* ui, const char* param, Id id)
{
	const int colour = read_colour(param, &param);
	double seconds, stones;
	if (colour == EMPTY) {
		gtp_failure("syntax error (wrong or missing color)", id);
		return true;
	}
	if (!read_number(&param, &seconds) || !read_number(&param, &stones)) {
		gtp_failure("syntax error", id);
		return true;
	}
	double left = seconds;
	bool shared = false; // `left` is one move's share
	if (options.play_type == PLAY_TIME_PER_MOVE) {
		// In byo-yomi the time is shared by the stones still to play; still
		// in main time (no stones), the next period counts too. Without a
		// known period (a time per move from the command line, no
		// time_settings) there is nothing to share with: the clock is the
		// main time alone, as in a game without byo-yomi.
		shared = stones > 0.0 || byo_yomi.stones > 0.0;
		if (stones > 0.0) left = seconds / stones;
		else if (byo_yomi.stones > 0.0) left = (byo_yomi.seconds + seconds) / byo_yomi.stones;
	}
	options.level = 60;
	ui->play[0].time[colour].left = milliseconds(left);
	// A move in per-move play is searched for options.time, which
	// time_settings set to the whole main time: the share is what this move
	// may take.
	if (shared) options.time = milliseconds(left);
	gtp_success("", id);
	return true;
}

bool set_game(UI*, const char* param, Id id)
{
	char game[16];
	parse_word(param, game, 15);
	if (strcasecmp(game, "Othello") == 0) gtp_success("", id);
	else gtp_failure("unsupported game", id);
	return true;
}

bool list_games(UI*, const char*, Id id)
{
	gtp_success("Othello", id);
	return true;
}

bool loadsgf(UI* ui, const char* param, Id id)
{
	Play* p = &ui->play[0];
	std::string file(std::strlen(param) + 1, '\0');
	parse_word(param, file.data(), static_cast<int>(file.size()) - 1);
	if (play_load(p, file.c_str())) {
		gtp_success("", id);
	} else {
		std::string message = p->error_message;
		while (!message.empty() && message.back() == '\n') message.pop_back();
		gtp_failure(message.c_str(), id);
	}
	// A game file holds no passes: the loader played them all itself.
	for (int i = 0; i < p->i_game; ++i) automatic_pass[i] = p->game[i].x == PASS;
	return true;
}

// The board is several lines, so the id line stands apart from it; the
// board's own last newline and one more close the reply.
bool showboard(UI* ui, const char*, Id id)
{
	if (id.given) std::printf("= %d\n", id.value);
	else std::fputs("= ", stdout);
	play_print(&ui->play[0], stdout);
	std::putchar('\n');
	std::fflush(stdout);
	return true;
}

// Every row but the input thread's end-of-input word is a GTP command
// that known_command and list_commands give.
const struct {
	const char* name;
	Handler run;
	bool listed;
} commands[] = {
    {"protocol_version", protocol_version, true},
    {"name", name, true},
    {"version", version, true},
    {"known_command", known_command, true},
    {"list_commands", list_commands, true},
    {"quit", quit, true},
    {"boardsize", boardsize, true},
    {"clear_board", clear_board, true},
    {"komi", komi, true},
    {"play", play, true},
    {"genmove", genmove, true},
    {"undo", undo, true},
    {"time_settings", time_settings, true},
    {"time_left", time_left, true},
    {"set_game", set_game, true},
    {"list_games", list_games, true},
    {"loadsgf", loadsgf, true},
    {"reg_genmove", reg_genmove, true},
    {"showboard", showboard, true},
    {"eof", quit, false},
};

// The dispatch reads command words in any case: so does the answer here.
bool known_command(UI*, const char* param, Id id)
{
	std::string word(std::strlen(param) + 1, '\0');
	parse_word(param, word.data(), static_cast<int>(word.size()) - 1);
	bool known = false;
	for (const auto& c : commands) known = known || (c.listed && strcasecmp(word.c_str(), c.name) == 0);
	gtp_success(known ? "true" : "false", id);
	return true;
}

bool list_commands(UI*, const char*, Id id)
{
	std::string list;
	for (const auto& c : commands) {
		if (!c.listed) continue;
		if (!list.empty()) list += '\n';
		list += c.name;
	}
	gtp_success(list.c_str(), id);
	return true;
}

bool run(UI* ui, const char* cmd, const char* param, Id id)
{
	if (*cmd == '\0') return true;
	for (const auto& c : commands)
		if (std::strcmp(cmd, c.name) == 0) return c.run(ui, param, id);
	gtp_failure("unknown command", id);
	return true;
}

} // namespace

bool gtp_command(UI* ui, const char* cmd, const char* param)
{
	if (cmd == nullptr) return true;
	if (param == nullptr) param = "";
	if (!std::isdigit(static_cast<unsigned char>(*cmd))) return run(ui, cmd, param, {0, false});
	const int n = static_cast<int>(std::strlen(param));
	std::string word(n + 1, '\0'), rest(n + 1, '\0');
	parse_command(param, word.data(), rest.data(), n);
	return run(ui, word.c_str(), rest.c_str(), {parse_int(cmd, 0), true});
}

void gtp_init(UI* ui)
{
	options.verbose = 0;
	options.info = false;
	ui_play_init(ui, gtp_observer);
	ui->mode = 3;
	std::lock_guard<std::mutex> hold(gtp_lock);
	if (options.ui_log_file && gtp_log == nullptr) {
		gtp_log = std::fopen(options.ui_log_file, "w");
		if (gtp_log == nullptr) report_warning("cannot open the log file %s\n", options.ui_log_file);
	}
}

void gtp_loop(UI* ui)
{
	char* cmd = nullptr;
	char* param = nullptr;
	for (;;) {
		{
			std::lock_guard<std::mutex> hold(gtp_lock);
			if (gtp_log) {
				play_print(&ui->play[0], gtp_log);
				std::fflush(gtp_log);
			}
		}
		ui_event_wait(ui, &cmd, &param);
		{
			std::lock_guard<std::mutex> hold(gtp_lock);
			if (gtp_log) {
				std::fprintf(gtp_log, "received: \"%s %s\"\n", cmd ? cmd : "", param ? param : "");
				std::fflush(gtp_log);
			}
		}
		if (!gtp_command(ui, cmd, param)) break;
	}
	std::free(cmd);
	std::free(param);
}

void gtp_free(UI* ui)
{
	book_close(&ui->book);
	play_release(&ui->play[0]);
	std::lock_guard<std::mutex> hold(gtp_lock);
	if (gtp_log) std::fclose(gtp_log);
	gtp_log = nullptr;
}
