/*
 * Runs the engine's line protocol over a single Play. text_ui_loop shows the board, lets the
 * engine move when `mode` gives it the side to move and no input is queued, handles game ends, and
 * otherwise waits for a command that text_ui_command dispatches to a play action or a tool. Search
 * results reach stdout and an optional log through text_observer. text_log is shared by the
 * observer and the loop under text_log_lock. text_ui_init must run before the loop, and
 * text_ui_free releases pondering, the book, the play and the log.
 */
#include "engine/control/text_ui.h"

#include "engine/board/move.h"
#include "engine/book/book_commands.h"
#include "engine/book/book_file.h"
#include "engine/control/options.h"
#include "engine/control/play_print.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/perft.h"
#include "engine/records/problem.h"
#include "engine/records/base_commands.h"
#include "engine/records/game_io.h"
#include "engine/records/microbench.h"
#include "engine/records/obf_tools.h"
#include "engine/records/opening.h"
#include "engine/records/seek.h"
#include "engine/records/weval.h"
#include "engine/records/wtest.h"
#include "engine/search/root.h"
#include "engine/search/ybwc.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <sys/resource.h>

// Open only when options.ui_log_file is set; every write to it holds text_log_lock.
static FILE* text_log;
static std::mutex text_log_lock;

// Prints each search result line to stdout, then to the log when the log is open.
static void text_observer(Result* result)
{
	result_print_line(result, stdout);
	std::putchar('\n');
	std::fflush(stdout);
	std::lock_guard<std::mutex> hold(text_log_lock);
	if (text_log) {
		result_print_line(result, text_log);
		std::fputc('\n', text_log);
		std::fflush(text_log);
	}
}

void text_ui_init(UI* ui)
{
	ui_play_init(ui, text_observer);
	ui->mode = options.mode;
	// Opened once; a second init keeps the log that is already open.
	if (options.ui_log_file && text_log == nullptr) text_log = std::fopen(options.ui_log_file, "w");
	ui_printf_enable(true);
}

void text_ui_free(UI* ui)
{
	// Pondering is stopped before the book is closed and the play released.
	play_stop_pondering(&ui->play[0]);
	book_close(&ui->book);
	play_release(&ui->play[0]);
	if (text_log) std::fclose(text_log);
	text_log = nullptr;
	ui_printf_enable(false);
}

static void show_board(const Play* play, FILE* f)
{
	std::fputc('\n', f);
	play_print(play, f);
	if (play_is_game_over(play)) std::fputs("\n*** Game Over ***\n", f);
	std::fputc('\n', f);
	std::fflush(f);
}

static bool engine_to_move(const UI* ui)
{
	const int colour = ui->play[0].player;
	// Mode 0: the engine plays White; 1: Black; 2: both; any other mode, such as the 3 that "stop"
	// sets: neither.
	return ui->mode == 2 || (ui->mode == 0 && colour == WHITE) || (ui->mode == 1 && colour == BLACK);
}

static void announce(const char* who, int x)
{
	std::printf("\n%s ", who);
	move_print(x, BLACK, stdout);
	std::putchar('\n');
	std::fflush(stdout);
}

static bool is(const char* cmd, const char* a, const char* b = nullptr, const char* c = nullptr)
{
	// Matches cmd against up to three aliases; a missing alias is skipped.
	return std::strcmp(cmd, a) == 0 || (b && std::strcmp(cmd, b) == 0) || (c && std::strcmp(cmd, c) == 0);
}

static int int_param(const char* param, int default_value, int lower, int upper, const char* name)
{
	// Parses param with its default, then bounds it to [lower, upper] through options_clamp, which
	// receives the option name.
	return static_cast<int>(options_clamp(parse_int(param, default_value), lower, upper, name));
}

static void play_sequence(Play* play, char* param)
{
	// Lower-cased in place before it is looked up as an opening name.
	for (char* c = param; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
	play_stop_pondering(play);
	// When param names an opening, its moves are played instead of param.
	const char* line = opening_moves(param);
	const char* s = line ? line : param;
	const char* start = s;
	while (!play_is_game_over(play)) {
		Move move;
		const char* next = parse_move(s, &play->board, &move);
		// A forced pass may be produced without consuming text, so it is still played. Any other
		// parse that does not advance ends the sequence.
		if (next == s && move.x != PASS) break;
		play_update(play, &move);
		s = next;
	}
	// Warns only when nothing was consumed and param is not blank.
	if (s == start && param[std::strspn(param, " \t")] != '\0') report_warning("Unknown opening or illegal move: \"%s\"\n", param);
}

static void print_opening(const Play* play, OpeningLanguage language)
{
	const char* name = opening_name(play, language);
	std::printf("%s\n", name ? name : "?");
}

static void rotate(Play* play, const char* param)
{
	// Normalises the angle to 0..359, so -90 becomes 270 and 450 becomes 90.
	const int angle = ((parse_int(param, 90) % 360) + 360) % 360;
	if (angle == 90) play_symmetry(play, 5);
	else if (angle == 180) play_symmetry(play, 3);
	else if (angle == 270) play_symmetry(play, 6);
	else report_warning("Rotate angle should be 90°, 180° or 270°");
}

static void symetry(Play* play, const char* param)
{
	const int s = parse_int(param, 1);
	if (s < 0 || s > 15) {
		report_warning("symetry parameter should be a number between 0 and 15\n");
		return;
	}
	play_stop_pondering(play);
	// Bit 8 swaps the side to move and the low three bits go to play_symmetry: 10 swaps the side
	// and applies symmetry 2.
	if (s & 8) play->player = !play->player;
	play_symmetry(play, s & 7);
}

static void count(const Play* play, const char* cmd, const char* param)
{
	// At most 15 characters plus the terminator.
	char kind[16];
	const char* s = parse_word(param, kind, 15);
	int depth = 10, size = 8;
	s = parse_int(s, &depth);
	parse_int(s, &size);
	// Bounded to 1..90 plies and board sizes 6..8.
	depth = static_cast<int>(options_clamp(depth, 1, 90, "max-ply"));
	size = static_cast<int>(options_clamp(size, 6, 8, "board-size"));
	if (is(kind, "games")) count_games(&play->board, depth, size);
	else if (is(kind, "positions")) count_positions(&play->board, depth, size);
	else if (is(kind, "shapes")) count_shapes(&play->board, depth, size);
	else report_warning("Unknown count command: \"%s %s\"\n", cmd, param);
}

// Two file names from the parameter; the second may be missing.
static void two_files(const char* param, char* a, char* b, int n)
{
	parse_word(parse_word(param, a, n), b, n);
}

static void debug_pv(Play* play, const char* param)
{
	Move move;
	// When no move can be parsed the command does nothing.
	if (parse_move(param, &play->board, &move) == param) return;
	play_stop_pondering(play);
	search_set_board(&play->search, &play->board, play->player);
	search_pv_dump(&play->search, move.x, stdout);
}

static void resources()
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	std::printf("user cpu time: ");
	// Converts the timeval to milliseconds: 2 s and 500000 µs give 2500.
	time_print(u.ru_utime.tv_sec * 1000LL + u.ru_utime.tv_usec / 1000, false, stdout);
	std::printf("\nsystem cpu time: ");
	time_print(u.ru_stime.tv_sec * 1000LL + u.ru_stime.tv_usec / 1000, false, stdout);
	std::printf("\nmax resident memory: %ld\n", u.ru_maxrss);
	std::printf("page fault without I/O: %ld\n", u.ru_minflt);
	std::printf("page fault with I/O: %ld\n", u.ru_majflt);
	std::printf("number of input: %ld\n", u.ru_inblock);
	std::printf("number of output: %ld\n", u.ru_oublock);
	std::printf("number of voluntary context switch: %ld\n", u.ru_nvcsw);
	std::printf("number of unvoluntary context switch: %ld\n\n", u.ru_nivcsw);
}

static void set_option(Play* play)
{
	options_check_bounds();
	Search* search = &play->search;
	// The task pool is rebuilt only when the count changed, and pondering is stopped first.
	if (options.n_tasks != search->tasks->n) {
		play_stop_pondering(play);
		search_set_task_number(search, options.n_tasks);
	}
}

// The order of the tests matters. Named commands come before play_user_move, so a word that names
// a command is never read as a move. options_parse is tried last, and the warning is given only
// when nothing matched. "n"/"new" with a parameter falls through to the later tests.
bool text_ui_command(UI* ui, char* cmd, char* param)
{
	Play* play = &ui->play[0];
	Search* search = &play->search;
	char a[FILENAME_MAX], b[FILENAME_MAX];
	// The options' own help ends the program: here it is the help text.
	const char* bare = cmd + std::strspn(cmd, "-");
	if (is(bare, "help", "?")) text_ui_help(param);
	else if (is(cmd, "i", "init")) {
		play_stop_pondering(play);
		board_init(&play->initial_board);
		play->initial_player = BLACK;
		play_force_init(play, "F5");
		play_new(play);
	} else if (is(cmd, "n", "new") && *param == '\0') play_new(play);
	else if (is(cmd, "o", "open", "load")) {
		parse_word(param, a, FILENAME_MAX - 1);
		play_load(play, a);
	} else if (is(cmd, "s", "save")) {
		parse_word(param, a, FILENAME_MAX - 1);
		Game game;
		play_to_game(play, &game);
		game_save(&game, a);
	}
	else if (is(cmd, "quit", "q", "exit")) return false;
	else if (is(cmd, "eof") && !options.auto_quit && (ui->mode != 2 || play_is_game_over(play))) return false;
	else if (is(cmd, "u", "undo")) {
		play_undo(play);
		// When a human plays one side, two plies are undone so it is the human's turn again.
		if (ui->mode == 0 || ui->mode == 1) play_undo(play);
	} else if (is(cmd, "r", "redo")) {
		play_redo(play);
		if (ui->mode == 0 || ui->mode == 1) play_redo(play);
	} else if (is(cmd, "m", "mode")) ui->mode = parse_int(param, 3);
	else if (is(cmd, "a", "analyze", "analyse")) text_ui_analyze(play, parse_int(param, play->n_game));
	else if (is(cmd, "setboard")) play_set_board(play, param);
	else if (is(cmd, "vmirror")) play_symmetry(play, 2);
	else if (is(cmd, "hmirror")) play_symmetry(play, 1);
	else if (is(cmd, "rotate")) rotate(play, param);
	else if (is(cmd, "symetry")) symetry(play, param);
	else if (is(cmd, "play")) play_sequence(play, param);
	else if (is(cmd, "force")) {
		for (char* c = param; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
		play_force_init(play, param);
	} else if (is(cmd, "solve", "script-to-obf", "select-hard")) {
		play_stop_pondering(play);
		two_files(param, a, b, FILENAME_MAX - 1);
		if (is(cmd, "solve")) obf_test(search, a, *b ? b : nullptr);
		else if (is(cmd, "script-to-obf")) script_to_obf(search, a, b);
		else obf_filter(a, b);
		// The observer is set back after these tools run.
		search->observer = text_observer;
	} else if (is(cmd, "count")) count(play, cmd, param);
	else if (is(cmd, "perft")) perft(&play->board, int_param(param, 10, 1, 90, "max-ply"));
	else if (is(cmd, "estimate")) estimate_games(&play->board, options_clamp(parse_int(param, 10), 1, 2000000000, "max-trials"));
	else if (is(cmd, "mobility")) seek_mobility(&play->board, int_param(param, 10, 1, 315360000, "max time"));
	else if (is(cmd, "seek")) seek_position(&play->board, play->player, param);
	else if (is(cmd, "microbench")) microbench();
	else if (is(cmd, "bench")) {
		play_stop_pondering(play);
		obf_bench(search, int_param(param, -1, -1, 100, "n_problems"));
	} else if (is(cmd, "wtest")) {
		play_stop_pondering(play);
		parse_word(param, a, FILENAME_MAX - 1);
		wthor_test(search, a);
	} else if (is(cmd, "weval")) {
		play_stop_pondering(play);
		parse_word(param, a, FILENAME_MAX - 1);
		weval(search, a);
	} else if (is(cmd, "vexoify")) {
		parse_word(param, a, FILENAME_MAX - 1);
		wthor_vexoify(a);
	} else if (is(cmd, "go")) {
		if (play_is_game_over(play)) std::printf("\n*** Game Over ***\n");
		else {
			play_go(play, true);
			announce("Vexo plays", play->result.move);
		}
	} else if (is(cmd, "hint")) play_hint(play, int_param(param, 1, 1, 60, "n_moves"));
	else if (is(cmd, "stop")) ui->mode = 3;
	else if (is(cmd, "version", "v")) version();
	else if (play_user_move(play, cmd, false)) announce("You play", play->game[play->i_game - 1].x);
	else if (is(cmd, "debug-pv")) debug_pv(play, param);
	else if (is(cmd, "options")) options_print(stdout);
	else if (is(cmd, "resources")) resources();
	else if (is(cmd, "opening")) print_opening(play, OPENING_ENGLISH);
	else if (is(cmd, "ouverture")) print_opening(play, OPENING_FRENCH);
	else if (is(cmd, "book", "b")) book_command(&ui->book, play, param);
	else if (is(cmd, "base")) {
		play_stop_pondering(play);
		base_command(search, param);
		search->observer = text_observer;
	}
	else if (options_parse(cmd, param) > 0) set_option(play);
	else report_warning("Unknown command/Illegal move: \"%s %s\"\n", cmd, param);
	return true;
}

// What happens at the end of a game; false when the loop must end, true
// with `prompt` false when a new game starts.
static bool game_over(UI* ui, int* games_left, bool* prompt)
{
	Play* play = &ui->play[0];
	*prompt = false;
	// The game is stored before a new one can replace it.
	if (options.auto_store) play_store(play);
	// Modes 0 and 1 swap so the engine changes colour for the next game.
	if (options.auto_swap && ui->mode <= 1) ui->mode = ui->mode == 0 ? 1 : 0;
	// games_left starts at options.repeat; with repeat 3, the first two ends start new games, and
	// the third goes on to the auto_quit, auto_start and prompt choices.
	if (options.repeat != 0 && *games_left > 1) {
		--*games_left;
		play_new(play);
	} else if (options.auto_quit) {
		return false;
	} else if (options.auto_start) {
		play_new(play);
	} else {
		*prompt = true;
	}
	return true;
}

void text_ui_loop(UI* ui)
{
	Play* play = &ui->play[0];
	char* cmd = nullptr;
	char* param = nullptr;
	int games_left = options.repeat;
	for (;;) {
		if (options.verbose >= 1) {
			show_board(play, stdout);
			std::lock_guard<std::mutex> hold(text_log_lock);
			if (text_log) show_board(play, text_log);
		}
		// Sampled before the engine moves, so queued input is handled before the engine plays.
		const bool waiting = event_exist(&ui->event);
		if (play_is_game_over(play)) {
			bool prompt;
			if (!game_over(ui, &games_left, &prompt)) break;
			// A new game started: loop again to show it.
			if (!prompt) continue;
		} else if (!waiting && engine_to_move(ui)) {
			std::putchar('\n');
			play_go(play, true);
			announce("Vexo plays", play->result.move);
			// Outside mode 2 the engine ponders while the human thinks.
			if (ui->mode != 2) play_ponder(play);
			continue;
		}
		// Once input has ended no line can come: waiting would be forever.
		if (ui->input_done && !event_exist(&ui->event)) break;
		std::printf(">");
		std::fflush(stdout);
		ui_event_wait(ui, &cmd, &param);
		{
			std::lock_guard<std::mutex> hold(text_log_lock);
			if (text_log) std::fprintf(text_log, "cmd=\"%s\" ; param=\"%s\"\n", cmd, param);
		}
		std::putchar('\n');
		if (cmd == nullptr) {
			report_warning("unexpected null command?\n");
			continue;
		}
		// Empty lines and lines starting with '#' are ignored.
		if (*cmd == '\0' || *cmd == '#') continue;
		if (!text_ui_command(ui, cmd, param)) break;
	}
	// cmd and param are freed once, after the loop ends.
	std::free(cmd);
	std::free(param);
}
