/*
 * Runs the engine under the xboard protocol. xboard_loop reads one command line at a time from the
 * UI's events, and xboard_command passes it to one of two places. While analysis mode is on it
 * goes to analysis_command; otherwise main_command looks the name up in the commands table and,
 * failing that, tries it as a move. The state in xb decides which side the engine plays: whenever
 * no command waits, analysis is off and the side to move is xb.colour, the loop searches and sends
 * the move itself. Replies go through xboard_send and xboard_error, and search progress through
 * xboard_observer from other threads, all under xboard_lock so lines stay whole. xboard_init must
 * run first, since it installs the observer, sets the start position and opens the log;
 * xboard_free stops any search before closing the book, the play and the log.
 */
#include "engine/protocols/xboard.h"

#include "engine/book/book.h"
#include "engine/book/book_file.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/play_print.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/game_io.h"
#include "engine/search/root.h"
#include "engine/search/ybwc.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The first mover is called white: the standard start with its colours
// exchanged, white to move.
const char* const START_FEN = "8/8/8/3Pp3/3pP3/8/8/8 w - - 0 1";

// Opened in xboard_init when a log file is named and none is open yet, and closed in xboard_free;
// null means no logging, and every writer checks it under xboard_lock.
FILE* xboard_log;
// Guards the log and keeps whole lines together on standard output: the
// observer writes from the ponder and analysis threads too.
std::mutex xboard_lock;

// Protocol state shared by the handlers and the loop; xboard_init resets all of it, and the "exit"
// of analysis mode resets all but alien.
struct XBoardState {
	// xboard_loop moves whenever this equals the side to move; new gives the engine the side not
	// to move, go the side to move, playother the other side.
	int colour = EMPTY;     // the engine's; EMPTY in force mode
	// Lets time and otim tell whose clock is whose in force mode; force does not overwrite it
	// while already in force mode, so a second force keeps the colour.
	int remembered = EMPTY; // the colour `force` took away
	bool alien = false;     // board program playing the variant "alien"
	// While set, xboard_command routes every command to analysis_command and the loop never moves
	// by itself.
	bool analysing = false;
	// Counted by result and reported by quit, together with the time and nodes that engine_move
	// sums.
	int games = 0;
	long long time = 0; // ms searched since the protocol started
	unsigned long long nodes = 0;
} xb;

void log_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes only to the log, under the lock; it does nothing without a log file.
void log_text(const char* format, ...)
{
	std::lock_guard<std::mutex> hold(xboard_lock);
	if (xboard_log == nullptr) return;
	va_list args;
	va_start(args, format);
	std::vfprintf(xboard_log, format, args);
	va_end(args);
	std::fflush(xboard_log);
}

// The square in lower case after "P@", or "@@@@" for a pass.
std::string drop_text(int x)
{
	if (x == PASS) return "@@@@";
	char text[4];
	return std::string("P@") + move_to_string(x, WHITE, text);
}

// xboard reads the principal line as text; a book line is put in
// parentheses, as engines mark lines they did not search.
void xboard_observer(Result* result)
{
	// Builds the whole line in a memory stream first, so the result's spin lock is held only while
	// formatting and xboard_send writes the line in one locked call; if the stream cannot be
	// opened the report is dropped.
	char* text = nullptr;
	size_t size = 0;
	FILE* f = open_memstream(&text, &size);
	if (f == nullptr) return;
	spin_lock(&result->lock);
	// Columns are depth, score times 100, time divided by 10 (milliseconds to centiseconds: 2350
	// ms gives 235) and nodes.
	std::fprintf(f, "%2d %4d %6lld %10llu ", result->depth, 100 * result->score, result->time / 10, result->n_nodes);
	// Only a non-book result with selectivity below 5 shows its percent from selectivity_table
	// after '@'.
	if (!result->book_move && result->selectivity < 5) std::fprintf(f, "@%2d%% ", selectivity_table[result->selectivity].percent);
	if (result->book_move) std::fputc('(', f);
	line_print(&result->pv, -1000, " ", f);
	if (result->book_move) std::fputc(')', f);
	spin_unlock(&result->lock);
	std::fclose(f);
	xboard_send("%s\n", text);
	std::free(text);
}

void announce_result(const Play* play)
{
	if (!play_is_game_over(play)) return;
	// board.player holds the mover's discs, so counts map to colours by who moves: mover BLACK
	// with 40 against 24 gives B = 40, W = 24 and "0-1 {Black wins 40-24}".
	const int mover = bit_count(play->board.player), other = bit_count(play->board.opponent);
	const int B = play->player == BLACK ? mover : other, W = play->player == WHITE ? mover : other;
	if (W > B) xboard_send("1-0 {%s wins %d-%d}\n", "White", W, B);
	else if (B > W) xboard_send("0-1 {%s wins %d-%d}\n", "Black", B, W);
	else xboard_send("1/2-1/2 {Draw %d-%d}\n", W, B);
}

// xboard plays Othello as a drop game: it takes the engine's drops only
// with the board size and a parent variant that has holdings, and only
// while the mover holds a disc, so each side holds one for every empty
// square.
void send_setup(const Play* play)
{
	char fen[128];
	game_fen_write(&play->board, play->player, fen);
	const int empties = board_count_empties(&play->board);
	// rest points at the first space of the FEN, so %.*s prints only the board field, then the
	// holdings in brackets, then rest from that space on; with 60 empty squares the holdings are
	// 60 'P' then 60 'p'.
	const char* rest = std::strchr(fen, ' ');
	xboard_send("setup (P.....p.....) 8x8+1_lion %.*s[%s%s]%s\n", static_cast<int>(rest - fen), fen, std::string(empties, 'P').c_str(),
	            std::string(empties, 'p').c_str(), rest);
}

// What a board program may have to hear after a move it sent.
void after_user_move(const Play* play)
{
	announce_result(play);
	// In alien mode the holdings follow the empty squares, so each move changes them and the setup
	// is sent again.
	if (xb.alien) send_setup(play);
}

void log_search_end(const Search* search, const Result* result)
{
	static const char* const reasons[] = {"BUG: search stopped for no reason ???", "BUG: search stopped for no reason ???",
	                                      "BUG: stop pondering ???",              "stop on time-out",
	                                      "stop on user demand",                  "search completed!"};
	const int stop = search->stop;
	// A stop code outside 0..STOP_DONE falls back to the first message.
	log_text("vexo search> %s\n", reasons[stop >= 0 && stop <= STOP_DONE ? stop : 0]);
	// Selectivity is clamped to 5 before the table lookup.
	const int percent = selectivity_table[result->selectivity < 5 ? result->selectivity : 5].percent;
	log_text("vexo search> time spent = %.2f; depth reached = %d@%d%%; nodes = %llu\n",
	         static_cast<double>(result->time) / 1000.0, result->depth, percent, result->n_nodes);
	char* text = nullptr;
	size_t size = 0;
	FILE* f = open_memstream(&text, &size);
	if (f == nullptr) return;
	line_print(&result->pv, -100, " ", f);
	std::fclose(f);
	log_text("vexo search> best score = %d; pv = %s\n", result->score, text);
	std::free(text);
}

void engine_move(Play* play)
{
	// The move is sent straight after the search, before pondering starts and before game-over,
	// totals and log are handled.
	play_go(play, true);
	const Result* r = &play->result;
	xboard_send("move %s\n", drop_text(r->move).c_str());
	play_ponder(play);
	announce_result(play);
	xb.time += r->time;
	xb.nodes += r->n_nodes;
	log_search_end(&play->search, r);
}

bool set_position(Play* play, const char* fen)
{
	Board board;
	const int player = game_fen_read(fen, &board);
	// A FEN game_fen_read cannot read gives EMPTY, and a square claimed by both sides is refused
	// too; either way play is left untouched.
	if (player == EMPTY || (board.player & board.opponent)) return false;
	// Pondering stops before the initial position is replaced; play_new then starts the game from
	// it.
	play_stop_pondering(play);
	play->initial_board = board;
	play->initial_player = player;
	play_force_init(play, "");
	play_new(play);
	return true;
}

void set_start(Play* play)
{
	Board board;
	play->initial_player = game_fen_read(START_FEN, &board);
	play->initial_board = board;
	play_new(play);
}

// xboard's clocks count centiseconds; a little is kept back for the pipe
// and the board program's own delays.
long long clock_ms(const char* param)
{
	// The default is 100 cs, and the reserve grows with the clock: above 6000 cs 10 s are held
	// back, above 1000 cs 1 s, otherwise none. So 30000 cs gives 290000 ms, 3000 gives 29000, and
	// 500 gives 5000.
	const long long t = parse_int(param, 100);
	if (t > 6000) return (t - 1000) * 10;
	if (t > 1000) return (t - 100) * 10;
	return t * 10;
}

void analysis_start(Play* play)
{
	// Starts only on an idle, unfinished game, so a finished position in analysis mode waits until
	// a command changes it.
	if (play_is_game_over(play) || play->state != PLAY_IDLE) return;
	log_text("vexo (analyze)> start\n");
	play_analyze_start(play);
}

void analysis_stop(Play* play)
{
	// Also stops pondering; it does nothing only when neither analysis nor a ponder search runs.
	if (play->state != PLAY_ANALYSING && !play->ponder.launched) return;
	if (play->state == PLAY_ANALYSING) log_text("vexo (analyze)> stop\n");
	play_analyze_stop(play);
	log_text("vexo (analyze)> stopped\n");
}

using Handler = bool (*)(UI* ui, const char* param);

Play* main_play(UI* ui)
{
	// Every handler works on the UI's first play.
	return &ui->play[0];
}

bool ignore(UI*, const char*)
{
	return true;
}

bool protover(UI*, const char* param)
{
	// Features go out only for protocol version 2 or later, and a missing version counts as 1; the
	// name is options.name when set.
	if (parse_int(param, 1) > 1)
		xboard_send("feature setboard=1 playother=1 ping=1 draw=0 sigint=0 sigterm=0 analyze=1 myname=\"%s\" "
		            "variants=\"reversi\" colors=0 nps=1 memory=1 smp=1 done=1\n",
		            options.name ? options.name : VEXO_NAME);
	return true;
}

bool debug(UI* ui, const char*)
{
	// Printed under the lock so observer lines cannot split the board.
	std::lock_guard<std::mutex> hold(xboard_lock);
	play_print(main_play(ui), stdout);
	std::fflush(stdout);
	return true;
}

bool rejected(UI*, const char* param)
{
	// Only a refused variants feature ends the protocol, since false makes the loop quit; any
	// other refusal is ignored.
	if (std::strncmp(param, "variants", 8) != 0) return true;
	xboard_error("(Reversi only is supported)");
	return false;
}

bool new_game(UI* ui, const char*)
{
	Play* play = main_play(ui);
	play_stop_pondering(play);
	// new resets the level to 60 and gives the engine the side not to move, so the board program
	// moves first.
	options.level = 60;
	set_start(play);
	xb.colour = !play->player;
	if (xb.alien) send_setup(play);
	return true;
}

bool variant(UI* ui, const char* param)
{
	std::string v(param);
	// Matched case-insensitively; an unknown variant leaves alien as it was, yet the setup is
	// still sent.
	for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if (v == "alien") xb.alien = true;
	else if (v == "reversi") xb.alien = false;
	else xboard_error("(Unsupported variant) '%s'", v.c_str());
	send_setup(main_play(ui));
	return true;
}

bool quit(UI*, const char*)
{
	xboard_send("%d games played in %.2f s. %llu nodes searched\n", xb.games, static_cast<double>(xb.time) / 1000.0, xb.nodes);
	// false ends xboard_loop.
	return false;
}

bool force(UI* ui, const char*)
{
	play_stop_pondering(main_play(ui));
	if (xb.colour != EMPTY) xb.remembered = xb.colour;
	xb.colour = EMPTY;
	return true;
}

bool go(UI* ui, const char*)
{
	// The loop then moves at once, since the engine now owns the side to move.
	xb.colour = main_play(ui)->player;
	return true;
}

bool playother(UI* ui, const char*)
{
	Play* play = main_play(ui);
	// The engine takes the side not to move and ponders on the board program's turn.
	xb.colour = !play->player;
	play_ponder(play);
	return true;
}

bool level(UI*, const char* param)
{
	int mps = 0, minutes = 0, seconds = 0;
	double inc = 0.0;
	// Reads "mps base inc", where base is minutes or minutes:seconds; missing fields stay 0.
	const char* s = parse_int(param, &mps);
	s = parse_int(s, &minutes);
	if (*s == ':') s = parse_int(s + 1, &seconds);
	parse_real(s, &inc);
	const long long base_s = static_cast<long long>(minutes) * 60 + seconds;
	// Without moves per session the per-move formula has nothing to divide
	// by: the engine then plays on its clock, which the board program
	// keeps up to date with its increments.
	if (mps >= 1 && (mps <= 30 || inc != 0.0)) {
		// For level 40 2 12, base is 120 s, by_moves = 120000 / 40 = 3000 and by_increment = 30 ×
		// (120 + 40 × 12) = 18000, so 3000 ms a move. Level 20 5 0 gives min(15000, 9000) = 9000
		// ms. Level 40 5 0, with over 30 moves and no increment, plays on a 300000 ms game clock.
		const double by_moves = static_cast<double>(base_s) * 1000.0 / mps;
		const double by_increment = 30.0 * (static_cast<double>(base_s) + mps * inc);
		options.play_type = PLAY_TIME_PER_MOVE;
		options.time = static_cast<long long>(by_moves < by_increment ? by_moves : by_increment);
		log_text("vexo setup> time per move = %.2f s.\n", static_cast<double>(options.time) / 1000.0);
	} else {
		options.play_type = PLAY_TIME_PER_GAME;
		options.time = base_s * 1000;
		log_text("vexo setup> time per game = %.2f s.\n", static_cast<double>(options.time) / 1000.0);
	}
	return true;
}

bool st(UI*, const char* param)
{
	long long ms;
	// An unparsable or negative time leaves the settings alone.
	if (!parse_time(param, &ms) || ms < 0) return true;
	options.play_type = PLAY_TIME_PER_MOVE;
	options.time = ms;
	log_text("vexo setup> time per move = %.2f s.\n", static_cast<double>(ms) / 1000.0);
	return true;
}

bool sd(UI*, const char* param)
{
	// The level defaults to 60 and is clamped to 0..60.
	options.level = static_cast<int>(options_clamp(parse_int(param, 60), 0, 60, "level"));
	log_text("vexo setup> fixed level = %d\n", options.level);
	return true;
}

bool nps(UI*, const char* param)
{
	// Stored divided by 1000: 500000 becomes 500.
	options.nps = parse_int(param, 0) / 1000.0;
	return true;
}

bool time_left(UI* ui, const char* param, bool other)
{
	// In force mode the remembered colour decides whose clock is whose, and with none known the
	// value is dropped; time sets the engine's clock, otim the other side's.
	const int colour = xb.colour != EMPTY ? xb.colour : xb.remembered;
	if (colour == EMPTY) return true;
	main_play(ui)->time[other ? !colour : colour].left = clock_ms(param);
	return true;
}

bool time_command(UI* ui, const char* param)
{
	return time_left(ui, param, false);
}

bool otim_command(UI* ui, const char* param)
{
	return time_left(ui, param, true);
}

bool ping(UI*, const char* param)
{
	// The parameter is echoed as sent, so the board program can match the pong to its ping.
	xboard_send("pong %s\n", param);
	return true;
}

bool result(UI* ui, const char*)
{
	// Each result counts as a game, even without learning.
	++xb.games;
	if (!options.auto_store) return true;
	Play* play = main_play(ui);
	ui->book.options.verbosity = 0;
	play->search.options.verbosity = 0;
	log_text("vexo learning>\n");
	// Learning time is measured on the real clock and logged in seconds.
	const long long t0 = real_clock();
	play_store(play);
	log_text("vexo learning> done in %.2fs\n", static_cast<double>(real_clock() - t0) / 1000.0);
	return true;
}

bool setboard(UI* ui, const char* param)
{
	Play* play = main_play(ui);
	// On a bad FEN the old position stays; the result is announced either way, so a finished
	// position is reported.
	if (!set_position(play, param)) xboard_error("(bad FEN): %s\n", param);
	announce_result(play);
	return true;
}

bool hint(UI* ui, const char*)
{
	Play* play = main_play(ui);
	// The hint is the move the search's hash table holds for the current board; when there is
	// none, only the log hears of it.
	const int x = search_hash_move(&play->search, &play->board);
	if (x == NOMOVE) log_text("vexo> no hint\n");
	else xboard_send("Hint:%s\n", drop_text(x).c_str());
	return true;
}

bool bk(UI* ui, const char*)
{
	Play* play = main_play(ui);
	MoveList moves;
	// Without a book, or without book moves for the position, nothing is sent.
	if (play->book == nullptr || !book_lookup_moves(play->book, &play->board, &moves)) return true;
	std::string text = "\tBook:";
	// The list starts after move[0], its head, and each entry is its drop text and its score times
	// 100.
	for (const Move* m = moves.move[0].next; m; m = m->next) text += "  " + drop_text(m->x) + ":" + std::to_string(100 * m->score);
	xboard_send("%s\n", text.c_str());
	return true;
}

bool undo(UI* ui, const char*)
{
	play_undo(main_play(ui));
	return true;
}

bool undo_two(UI* ui, const char*)
{
	play_undo(main_play(ui));
	// remove takes back two plies.
	play_undo(main_play(ui));
	return true;
}

bool hard(UI* ui, const char*)
{
	Play* play = main_play(ui);
	options.ponder = true;
	// With pondering on, a ponder search starts at once unless it is the engine's turn; in force
	// mode the colour is EMPTY, so it starts too.
	if (xb.colour != play->player) play_ponder(play);
	return true;
}

bool easy(UI* ui, const char*)
{
	options.ponder = false;
	play_stop_pondering(main_play(ui));
	return true;
}

bool post(UI*, const char*)
{
	options.verbose = 2;
	return true;
}

bool nopost(UI*, const char*)
{
	options.verbose = 0;
	return true;
}

bool analyze(UI* ui, const char*)
{
	Play* play = main_play(ui);
	// Pondering stops and the flag is set before analysis starts, so from the next command on
	// analysis_command handles every line.
	play_stop_pondering(play);
	xb.analysing = true;
	analysis_start(play);
	return true;
}

bool name(UI*, const char* param)
{
	xboard_send("Hello %s!\n", param);
	return true;
}

// The smallest table that holds m megabytes: each of the 2^(n+1) entries of
// the main and PV tables takes 48 bytes, the shallow table a sixteenth as
// many of 24 bytes, plus the tables' headers.
bool memory(UI* ui, const char* param)
{
	long long m = parse_int(param, 100);
	// Tables larger than the machine cannot be allocated, and the engine
	// would end mid-game: a board program's setting is only a wish.
	const long long half = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 2 >> 20;
	if (half > 0 && m > half) {
		xboard_error("(memory) %lld MB is more than half of this machine's memory: %lld MB", m, half);
		m = half;
	}
	// Picks the smallest n from 10 whose tables reach m MB, counted in truncated MB. n = 20 gives
	// (100663296 + 3145728 + 144) >> 20 = 99 MB, below 100, so memory 100 picks n = 21, about 198
	// MB. The loop can stop at 31, which the clamp brings back to 30.
	long long n = 10;
	while (n <= 30 && ((48LL << (n + 1)) + (24LL << (n + 1)) / 16 + 144) / (1LL << 20) < m) ++n;
	options.hash_table_size = static_cast<int>(options_clamp(n, 10, 30, "hash-table-size"));
	log_text("vexo setup> hash table size: 2**%d entries\n", options.hash_table_size);
	Play* play = main_play(ui);
	// Pondering stops before the tables are resized.
	play_stop_pondering(play);
	search_resize_tables(&play->search);
	return true;
}

bool cores(UI* ui, const char* param)
{
	options.n_tasks = parse_int(param, 1);
	// options_check_bounds brings the count into range, and the task pool changes only when the
	// count does, after pondering stops.
	options_check_bounds();
	log_text("vexo setup> cores: %d\n", options.n_tasks);
	Play* play = main_play(ui);
	if (options.n_tasks != play->search.tasks->n) {
		play_stop_pondering(play);
		search_set_task_number(&play->search, options.n_tasks);
	}
	return true;
}

bool usermove(UI* ui, const char* param)
{
	Play* play = main_play(ui);
	// after_user_move runs only for an accepted move; a refused one is just named back.
	if (!play_user_move(play, param, true)) {
		xboard_send("Illegal move %s\n", param);
		return true;
	}
	after_user_move(play);
	return true;
}

// Looked up in order by exact name; q and eof run quit too.
const struct {
	const char* name;
	Handler run;
} commands[] = {
    {"xboard", ignore},
    {"accepted", ignore},
    {"random", ignore},
    {"draw", ignore},
    {"?", ignore},
    {"rating", ignore},
    {"ics", ignore},
    {"computer", ignore},
    {"protover", protover},
    {"debug", debug},
    {"rejected", rejected},
    {"new", new_game},
    {"variant", variant},
    {"quit", quit},
    {"q", quit},
    {"eof", quit},
    {"force", force},
    {"go", go},
    {"playother", playother},
    {"level", level},
    {"st", st},
    {"sd", sd},
    {"nps", nps},
    {"time", time_command},
    {"otim", otim_command},
    {"ping", ping},
    {"result", result},
    {"setboard", setboard},
    {"hint", hint},
    {"bk", bk},
    {"undo", undo},
    {"remove", undo_two},
    {"hard", hard},
    {"easy", easy},
    {"post", post},
    {"nopost", nopost},
    {"analyze", analyze},
    {"name", name},
    {"memory", memory},
    {"cores", cores},
    {"usermove", usermove},
};

// Chess commands a reversi engine has no use for.
const char* const unknown_commands[] = {"white", "black", "edit", "pause", "resume", "egtpath", "option"};

bool main_command(UI* ui, const char* cmd, const char* param)
{
	// Lines starting with '#' are ignored.
	if (cmd[0] == '#') return true;
	for (const auto& c : commands)
		if (std::strcmp(cmd, c.name) == 0) return c.run(ui, param);
	for (const char* u : unknown_commands) {
		if (std::strcmp(cmd, u) == 0) {
			xboard_error("(unknown command): %s %s", cmd, param);
			return true;
		}
	}
	Play* play = main_play(ui);
	// Any other word is tried as a bare move; a pass sent once the game is over is taken silently,
	// and any other refused word is reported.
	if (play_user_move(play, cmd, true)) after_user_move(play);
	else if (!(play_is_game_over(play) && std::strcmp(cmd, "@@@@") == 0)) xboard_send("Illegal move: %s %s\n", cmd, param);
	return true;
}

// Analysis mode: the search runs on its own thread while the commands are
// read; each command that changes the position stops it and starts it
// again on the new one.
bool analysis_command(UI* ui, const char* cmd, const char* param)
{
	Play* play = main_play(ui);
	// "." asks for a status line: elapsed centiseconds, nodes, depth, moves left and total moves,
	// with the result fields copied under its spin lock.
	if (std::strcmp(cmd, ".") == 0) {
		Search* search = &play->search;
		Result* r = search->result;
		spin_lock(&r->lock);
		const int depth = r->depth, left = r->n_moves_left, moves = r->n_moves;
		spin_unlock(&r->lock);
		xboard_send("stat01: %lld %llu %d %d %d\n", search_elapsed(search) / 10, search_count_nodes(search), depth, left, moves);
		return true;
	}
	// hint, bk and ping are answered while the search runs on.
	if (std::strcmp(cmd, "hint") == 0) return hint(ui, param);
	if (std::strcmp(cmd, "bk") == 0) return bk(ui, param);
	// A board program waits for its pong whatever the mode.
	if (std::strcmp(cmd, "ping") == 0) return ping(ui, param);
	// Every other command stops the search first, including commands that then fail.
	analysis_stop(play);
	// exit leaves analysis mode with the whole state reset, games and totals included, keeping
	// only alien; colour becomes EMPTY, so the engine is in force mode and no search restarts.
	if (std::strcmp(cmd, "exit") == 0) {
		const bool alien = xb.alien;
		xb = XBoardState{};
		xb.alien = alien;
		return true;
	}
	// quit ends the protocol with the analysis already stopped.
	if (std::strcmp(cmd, "quit") == 0 || std::strcmp(cmd, "q") == 0 || std::strcmp(cmd, "eof") == 0) return quit(ui, param);
	if (std::strcmp(cmd, "new") == 0) {
		// new here leaves xb.colour unchanged.
		set_start(play);
	} else if (std::strcmp(cmd, "undo") == 0) {
		play_undo(play);
	} else if (std::strcmp(cmd, "setboard") == 0) {
		if (!set_position(play, param)) xboard_error("(bad FEN): %s\n", param);
	} else {
		// A move arrives either after usermove or bare.
		const char* move = std::strcmp(cmd, "usermove") == 0 ? param : cmd;
		if (!play_user_move(play, move, true)) xboard_send("Illegal move: %s %s\n", cmd, param);
	}
	// Restarts even after a refused move or a bad FEN, on whatever position play now holds.
	analysis_start(play);
	return true;
}

} // namespace

void xboard_send(const char* format, ...)
{
	va_list args, copy;
	va_start(args, format);
	// The copy is needed because printing consumes args and the log prints the same arguments
	// again; the lock spans both outputs, so other threads cannot split a line.
	va_copy(copy, args);
	std::lock_guard<std::mutex> hold(xboard_lock);
	std::vprintf(format, args);
	std::fflush(stdout);
	if (xboard_log) {
		std::fputs("vexo> ", xboard_log);
		std::vfprintf(xboard_log, format, copy);
		std::fflush(xboard_log);
	}
	va_end(copy);
	va_end(args);
}

void xboard_error(const char* format, ...)
{
	va_list args, copy;
	va_start(args, format);
	va_copy(copy, args);
	std::lock_guard<std::mutex> hold(xboard_lock);
	std::fputs("Error ", stderr);
	std::vfprintf(stderr, format, args);
	std::fputc('\n', stderr);
	if (xboard_log) {
		// The log shows the text in quotes after "error> ".
		std::fputs("error> \"", xboard_log);
		std::vfprintf(xboard_log, format, copy);
		std::fputs("\"\n", xboard_log);
		std::fflush(xboard_log);
	}
	va_end(copy);
	va_end(args);
}

bool xboard_command(UI* ui, const char* cmd, const char* param)
{
	// A null command is reported and the protocol goes on.
	if (cmd == nullptr) {
		xboard_error("(unexpected null command)");
		return true;
	}
	if (param == nullptr) param = "";
	// Analysis mode takes every command, empty ones too; outside it an empty line is skipped.
	if (xb.analysing) return analysis_command(ui, cmd, param);
	if (*cmd == '\0') return true;
	return main_command(ui, cmd, param);
}

void xboard_init(UI* ui)
{
	// The observer is installed before anything can search.
	ui_play_init(ui, xboard_observer);
	Play* play = main_play(ui);
	set_start(play);
	play->search.options.header = nullptr;
	play->search.options.separator = nullptr;
	play->ponder.verbose = true;
	options.level = 60;
	xb = XBoardState{};
	// The log opens only when none is open yet; failing to open it only warns, and logging stays
	// off.
	if (options.ui_log_file && xboard_log == nullptr) {
		xboard_log = std::fopen(options.ui_log_file, "w");
		if (xboard_log == nullptr) report_warning("cannot open the log file %s\n", options.ui_log_file);
	}
}

void xboard_loop(UI* ui)
{
	Play* play = main_play(ui);
	char* cmd = nullptr;
	char* param = nullptr;
	for (;;) {
		// The engine moves by itself only when analysis is off, no command waits, the game goes on
		// and the side to move is xb.colour; continue checks again before reading, so the engine
		// keeps moving while it stays to move.
		if (!xb.analysing && !event_exist(&ui->event) && !play_is_game_over(play) && xb.colour == play->player) {
			log_text("vexo (auto_play)> turn = %s\n", play->player == BLACK ? "black" : "white");
			engine_move(play);
			continue;
		}
		// ui_event_wait fills cmd and param, which are freed once, after the loop.
		ui_event_wait(ui, &cmd, &param);
		log_text("xboard%s> %s %s\n", xb.analysing ? " (analyze)" : "", cmd ? cmd : "", param ? param : "");
		if (!xboard_command(ui, cmd, param)) break;
	}
	std::free(cmd);
	std::free(param);
}

void xboard_free(UI* ui)
{
	Play* play = main_play(ui);
	// Analysis or pondering stops before book and play are released, and the log closes under the
	// lock so no thread writes to a closed file.
	analysis_stop(play);
	book_close(&ui->book);
	play_release(play);
	std::lock_guard<std::mutex> hold(xboard_lock);
	if (xboard_log) std::fclose(xboard_log);
	xboard_log = nullptr;
}
