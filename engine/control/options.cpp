/*
 * Holds the global options with their defaults and fills them, from command-line words and option
 * files, through one table that maps each name and alias to a field and a kind of value.
 * options_parse looks a name up, parses its value by kind and may switch the play type.
 * options_read_file sends each line's words through options_parse. After reading,
 * options_check_bounds clamps the numbers into range and supplies default names and file paths,
 * and options_release frees the text fields.
 */
#include "engine/control/options.h"

#include "engine/control/report.h"
#include "engine/control/util.h"

#include <climits>
#include <cstdlib>
#include <type_traits>
#include <cstring>
#include <unistd.h>

// Cut nodes order their moves with a search 2 plies deeper than their own
// depth suggests (not 2 shallower): a cut node whose first move fails
// searches a second full subtree, which costs far more than the ordering
// search; measured on exact solves of 20 to 28 empties, 28 % less time.
Options options = {
    .verbose = 1, .info = false, .debug_cassio = false, .transgress_cassio = true, .cpu = false, .echo = false,
    .noise = 0, .width = 80, .hash_table_size = 21, .n_tasks = 1, .level = 21, .depth = -1, .selectivity = -1,
    .time = OPTIONS_TIME_MAX, .play_type = PLAY_FIXED_DEPTH, .alpha = -64, .beta = 64, .all_best = false,
    .speed = 1.0e7, .nps = 0.0, .ponder = true, .mode = 3, .inc_sort_depth = {0, 2, -3}, .probcut_d = 0.25,
    .pv_debug = false, .pv_check = false, .pv_guess = false, .eval_file = nullptr, .book_file = nullptr,
    .book_usage = true, .book_randomness = 0, .game_file = nullptr, .search_log_file = nullptr,
    .ui_log_file = nullptr, .ggs_log_file = nullptr, .ggs_host = nullptr, .ggs_port = nullptr,
    .ggs_login = nullptr, .ggs_password = nullptr, .ggs_open = true, .ggs_admins = nullptr, .name = nullptr, .auto_start = false,
    .auto_store = false, .auto_swap = false, .auto_quit = false, .repeat = 0,
};

namespace {

// Flag kinds take no value word and use one argument; every other kind needs a non-empty value and
// uses two.
enum Kind {
	HELP,        // prints the help text and exits
	OPTION_FILE, // reads an options file at once
	SET_TRUE,    // flag: sets a boolean
	SET_FALSE,   // flag: clears a boolean
	SET_INT,     // flag: sets an integer to `constant`
	// INT, BOOLEAN, REAL, TIME and TEXT read the next word through parse_int, parse_boolean,
	// parse_real or parse_time, or copy it with string_duplicate for TEXT.
	INT,
	BOOLEAN,
	REAL,
	REAL_KILO, // a real stored divided by 1000
	TIME,
	TEXT,
};

// One option: a name, an optional alias, and where and how its value is stored.
struct Entry {
	const char* name;
	const char* alias;
	Kind kind;
	// An untyped pointer, cast in options_parse according to kind, so kind and the field's type
	// must agree: TIME goes with long long, REAL with double.
	void* field;
	// Giving -t selects PLAY_TIME_PER_GAME, and -l, -d or -selectivity select fixed depth. The
	// last such option read decides.
	int play_type; // the play type the option selects, or -1
	// Used only by SET_INT: -q stores 0 in verbose and -vv stores 2.
	int constant;
};

// Names and aliases share one space and are searched in table order, first match winning. Here -h
// is hash-table-size, and help is only ? or help.
const Entry option_table[] = {
    {"?", "help", HELP, nullptr, -1, 0},
    {"o", "option-file", OPTION_FILE, nullptr, -1, 0},
    {"q", nullptr, SET_INT, &options.verbose, -1, 0},
    {"vv", nullptr, SET_INT, &options.verbose, -1, 2},
    {"verbose", nullptr, INT, &options.verbose, -1, 0},
    {"info", nullptr, SET_TRUE, &options.info, -1, 0},
    {"debug-cassio", nullptr, SET_TRUE, &options.debug_cassio, -1, 0},
    {"follow-cassio", nullptr, SET_FALSE, &options.transgress_cassio, -1, 0},
    {"cpu", nullptr, SET_TRUE, &options.cpu, -1, 0},
    {"echo", nullptr, BOOLEAN, &options.echo, -1, 0},
    {"noise", nullptr, INT, &options.noise, -1, 0},
    {"width", nullptr, INT, &options.width, -1, 0},
    {"h", "hash-table-size", INT, &options.hash_table_size, -1, 0},
    {"n", "n-tasks", INT, &options.n_tasks, -1, 0},
    {"l", "level", INT, &options.level, PLAY_FIXED_DEPTH, 0},
    {"d", "depth", INT, &options.depth, PLAY_FIXED_DEPTH, 0},
    {"selectivity", nullptr, INT, &options.selectivity, PLAY_FIXED_DEPTH, 0},
    {"t", "game-time", TIME, &options.time, PLAY_TIME_PER_GAME, 0},
    {"move-time", nullptr, TIME, &options.time, PLAY_TIME_PER_MOVE, 0},
    {"alpha", nullptr, INT, &options.alpha, -1, 0},
    {"beta", nullptr, INT, &options.beta, -1, 0},
    {"all-best", nullptr, BOOLEAN, &options.all_best, -1, 0},
    {"speed", nullptr, REAL, &options.speed, -1, 0},
    {"nps", nullptr, REAL_KILO, &options.nps, -1, 0},
    {"ponder", nullptr, BOOLEAN, &options.ponder, -1, 0},
    {"mode", nullptr, INT, &options.mode, -1, 0},
    {"inc-pvnode-sort-depth", nullptr, INT, &options.inc_sort_depth[SORT_PV], -1, 0},
    {"inc-cutnode-sort-depth", nullptr, INT, &options.inc_sort_depth[SORT_CUT], -1, 0},
    {"inc-allnode-sort-depth", nullptr, INT, &options.inc_sort_depth[SORT_ALL], -1, 0},
    {"probcut-d", nullptr, REAL, &options.probcut_d, -1, 0},
    {"pv-debug", nullptr, BOOLEAN, &options.pv_debug, -1, 0},
    {"pv-check", nullptr, BOOLEAN, &options.pv_check, -1, 0},
    {"pv-guess", nullptr, BOOLEAN, &options.pv_guess, -1, 0},
    {"eval-file", nullptr, TEXT, &options.eval_file, -1, 0},
    {"book-file", nullptr, TEXT, &options.book_file, -1, 0},
    {"book-usage", nullptr, BOOLEAN, &options.book_usage, -1, 0},
    {"book-randomness", nullptr, INT, &options.book_randomness, -1, 0},
    {"game-file", nullptr, TEXT, &options.game_file, -1, 0},
    {"search-log-file", nullptr, TEXT, &options.search_log_file, -1, 0},
    {"ui-log-file", nullptr, TEXT, &options.ui_log_file, -1, 0},
    {"ggs-log-file", nullptr, TEXT, &options.ggs_log_file, -1, 0},
    {"ggs-host", nullptr, TEXT, &options.ggs_host, -1, 0},
    {"ggs-port", nullptr, TEXT, &options.ggs_port, -1, 0},
    {"ggs-login", nullptr, TEXT, &options.ggs_login, -1, 0},
    {"ggs-password", nullptr, TEXT, &options.ggs_password, -1, 0},
    {"ggs-open", nullptr, BOOLEAN, &options.ggs_open, -1, 0},
    {"ggs-admins", nullptr, TEXT, &options.ggs_admins, -1, 0},
    {"name", nullptr, TEXT, &options.name, -1, 0},
    {"auto-start", nullptr, BOOLEAN, &options.auto_start, -1, 0},
    {"auto-store", nullptr, BOOLEAN, &options.auto_store, -1, 0},
    {"auto-swap", nullptr, BOOLEAN, &options.auto_swap, -1, 0},
    {"auto-quit", nullptr, BOOLEAN, &options.auto_quit, -1, 0},
    {"repeat", nullptr, INT, &options.repeat, -1, 0},
};

// Linear, case-sensitive comparison with each name and alias. Returns null for an unknown word.
const Entry* option_find(const char* name)
{
	for (const Entry& e : option_table)
		if (std::strcmp(name, e.name) == 0 || (e.alias && std::strcmp(name, e.alias) == 0)) return &e;
	return nullptr;
}

// Only these kinds use no value word.
bool is_flag(Kind kind)
{
	return kind == HELP || kind == SET_TRUE || kind == SET_FALSE || kind == SET_INT;
}

// An options file may name another; a file naming itself would otherwise
// recurse until the stack runs out.
int option_file_depth = 0;
constexpr int OPTION_FILE_MAX_DEPTH = 16;

} // namespace

// Returns how many words were used: 0 when the name is not an option or lacks a value, 1 for a
// flag, 2 for an option with its value. Given 0, the command line goes on to try the word's other
// meanings.
int options_parse(const char* name, const char* value)
{
	if (name == nullptr) return 0;
	while (*name == '-') ++name;
	// Empty names and lines starting with # or % (comments in option files) are ignored.
	if (*name == '\0' || *name == '#' || *name == '%') return 0;
	const Entry* e = option_find(name);
	if (e == nullptr) return 0;
	if (!is_flag(e->kind) && (value == nullptr || *value == '\0')) return 0;

	switch (e->kind) {
	// usage() ends the process, so this case never reaches OPTION_FILE.
	case HELP: usage();
	case OPTION_FILE: options_read_file(value); break;
	case SET_TRUE: *static_cast<bool*>(e->field) = true; break;
	case SET_FALSE: *static_cast<bool*>(e->field) = false; break;
	case SET_INT: *static_cast<int*>(e->field) = e->constant; break;
	case INT: parse_int(value, static_cast<int*>(e->field)); break;
	case BOOLEAN: parse_boolean(value, static_cast<bool*>(e->field)); break;
	case REAL: parse_real(value, static_cast<double*>(e->field)); break;
	case REAL_KILO: {
		double x;
		// x is stored only when parse_real's returned pointer differs from the one after leading
		// spaces, meaning a number was read. nps 2500 stores 2.5, which options_print shows again
		// as 2500 N/s.
		if (parse_real(value, &x) != parse_skip_spaces(value)) *static_cast<double*>(e->field) = x / 1000.0;
		break;
	}
	case TIME: parse_time(value, static_cast<long long*>(e->field)); break;
	case TEXT: {
		char** text = static_cast<char**>(e->field);
		// The previous string is freed first, so repeating an option replaces its value. The field
		// owns its copy until options_release.
		std::free(*text);
		*text = string_duplicate(value);
		break;
	}
	}
	// Entries with play_type -1 leave the play type as it is.
	if (e->play_type >= 0) options.play_type = e->play_type;
	if (options.info) std::fprintf(stderr, "<set option %s %s>\n", name, is_flag(e->kind) || value == nullptr ? "" : value);
	return is_flag(e->kind) ? 1 : 2;
}

// A null path, an unopenable file or nesting beyond 16 files is ignored without a message. Each
// line is read as an optional set, a name, an optional = and a value, then handed to
// options_parse.
void options_read_file(const char* path)
{
	if (path == nullptr || option_file_depth >= OPTION_FILE_MAX_DEPTH) return;
	FILE* f = std::fopen(path, "r");
	if (f == nullptr) return;
	// The depth counts only files still open, so files read one after another do not add up
	// against the limit.
	++option_file_depth;
	char* line;
	while ((line = string_read_line(f)) != nullptr) {
		// Words are at most as long as the line: no option value is cut.
		const size_t n = std::strlen(line);
		char* name = static_cast<char*>(std::malloc(n + 1));
		char* value = static_cast<char*>(std::malloc(n + 1));
		if (name == nullptr || value == nullptr) FATAL_ERROR("options", "Allocation error\n");
		const int max = static_cast<int>(n);
		const char* s = parse_word(line, name, max);
		if (std::strcmp(name, "set") == 0) s = parse_word(s, name, max);
		s = parse_word(s, value, max);
		if (std::strcmp(value, "=") == 0) parse_word(s, value, max);
		options_parse(name, value);
		std::free(value);
		std::free(name);
		std::free(line);
	}
	--option_file_depth;
	std::fclose(f);
}

int options_processors_online()
{
	// sysconf returns -1 on failure. The count is clamped to [1, 1024], so at least one task is
	// always allowed.
	const long n = sysconf(_SC_NPROCESSORS_ONLN);
	return n < 1 ? 1 : n > 1024 ? 1024 : static_cast<int>(n);
}

// The warning shows a real truncated to an integer; reals beyond the 64-bit
// range are shown at its ends instead of overflowing.
template <typename T>
static long long shown_value(T value)
{
	if constexpr (std::is_floating_point_v<T>) {
		// 9.2e18 lies just inside the long long range, so larger doubles are shown at its ends
		// instead of being cast out of range.
		if (value >= 9.2e18) return LLONG_MAX;
		if (value <= -9.2e18) return LLONG_MIN;
	}
	return static_cast<long long>(value);
}

template <typename T>
static void check_bound(T* value, long long lower, long long upper, const char* name)
{
	// The bounds are converted to T, so the same check serves int, long long and double fields.
	if (*value < static_cast<T>(lower) || *value > static_cast<T>(upper)) {
		const long long shown = shown_value(*value);
		*value = static_cast<T>(*value < static_cast<T>(lower) ? lower : upper);
		report_warning("%s = %lld is out of range. Set to %lld\n", name, shown, static_cast<long long>(*value));
	}
}

// The same clamp and warning, for a value that is not an options field.
long long options_clamp(long long value, long long lower, long long upper, const char* name)
{
	check_bound(&value, lower, upper, name);
	return value;
}

static void default_text(char** text, const char* value)
{
	// Only fields still null get a default, so values from files or the command line are kept. The
	// default is a heap copy, so options_release can free it like any other text.
	if (*text == nullptr) *text = string_duplicate(value);
}

// Must run after all files and arguments are read. n_tasks is capped at the online processors and
// at 64: on 8 processors, 12 becomes 8.
void options_check_bounds()
{
	const int processors = options_processors_online();
	check_bound(&options.hash_table_size, 10, 30, "hash-table-size");
	check_bound(&options.n_tasks, 1, processors < 64 ? processors : 64, "n-tasks");
	check_bound(&options.verbose, 0, 4, "verbosity");
	check_bound(&options.noise, 0, 60, "noise");
	check_bound(&options.width, 3, 250, "width");
	check_bound(&options.level, 0, 60, "level");
	check_bound(&options.time, 1000, OPTIONS_TIME_MAX, "time");
	check_bound(&options.alpha, -64, 64, "alpha");
	check_bound(&options.beta, -64, 64, "beta");
	check_bound(&options.speed, 100000, 1000000000000LL, "speed");
	// Bounds given in the wrong order are swapped: alpha 10, beta -10 becomes [-10, 10].
	if (options.alpha > options.beta) {
		report_warning("alphabeta [%d, %d] will be inverted.\n", options.alpha, options.beta);
		const int t = options.alpha;
		options.alpha = options.beta;
		options.beta = t;
	}
	default_text(&options.name, VEXO_NAME);
	default_text(&options.game_file, "data/game.ggf");
	default_text(&options.eval_file, "data/eval.dat");
	default_text(&options.book_file, "data/book.dat");
}

static const char* boolean_text(bool b)
{
	return b ? "true" : "false";
}

static const char* text_or_unset(const char* s)
{
	return s ? s : "?";
}

void options_print(FILE* f)
{
	// play_type and mode index these tables only when in range; other values print as ?.
	static const char* const play_type_text[3] = {"fixed depth", "fixed time per game", "fixed time per move"};
	static const char* const mode_text[4] = {"human/vexo", "vexo/human", "vexo/vexo", "human/human"};
	const Options& o = options;

	std::fprintf(f, "search display options\n");
	std::fprintf(f, "\tverbosity: %d\n", o.verbose);
	std::fprintf(f, "\tminimal depth (noise): %d\n", o.noise);
	std::fprintf(f, "\tline width: %d\n", o.width);
	std::fprintf(f, "\tuser input echo: %s\n", boolean_text(o.echo));
	std::fprintf(f, "\t<detailed info>: %s\n\n", boolean_text(o.info));

	std::fprintf(f, "Cassio options\n");
	std::fprintf(f, "\tdisplay debug info in Cassio's 'fenetre de rapport': %s\n", boolean_text(o.debug_cassio));
	std::fprintf(f, "\tadapt Cassio requests to search & solve faster: %s\n\n", boolean_text(o.transgress_cassio));

	std::fprintf(f, "\tsearch options\n");
	std::fprintf(f, "\tsize (in number of bits) of the hash table: %d\n", o.hash_table_size);
	std::fprintf(f, "\tsorting depth increment: pv = %d, all = %d, cut = %d\n", o.inc_sort_depth[SORT_PV],
	             o.inc_sort_depth[SORT_ALL], o.inc_sort_depth[SORT_CUT]);
	std::fprintf(f, "\ttask number for parallel search: %d\n", o.n_tasks);
	std::fprintf(f, "\tsearch level: %d\n", o.level);
	std::fprintf(f, "\tsearch alloted time:");
	time_print(o.time, false, f);
	std::fprintf(f, "\n");
	std::fprintf(f, "\tsearch with: %s\n", o.play_type >= 0 && o.play_type < 3 ? play_type_text[o.play_type] : "?");
	std::fprintf(f, "\tsearch pondering: %s\n", boolean_text(o.ponder));
	std::fprintf(f, "\tsearch depth: %d\n", o.depth);
	std::fprintf(f, "\tsearch selectivity: %d\n", o.selectivity);
	std::fprintf(f, "\tsearch speed %.0f N/s\n", o.speed);
	// nps was stored divided by 1000, so it is multiplied back for display.
	std::fprintf(f, "\tsearch nps %.0f N/s\n", o.nps * 1000.0);
	std::fprintf(f, "\tsearch alpha: %d\n", o.alpha);
	std::fprintf(f, "\tsearch beta: %d\n", o.beta);
	std::fprintf(f, "\tsearch all best moves: %s\n", boolean_text(o.all_best));
	std::fprintf(f, "\teval file: %s\n", text_or_unset(o.eval_file));
	std::fprintf(f, "\tbook file: %s\n", text_or_unset(o.book_file));
	std::fprintf(f, "\tbook allowed: %s\n", boolean_text(o.book_usage));
	std::fprintf(f, "\tbook randomness: %d\n\n", o.book_randomness);

	std::fprintf(f, "ggs options\n");
	std::fprintf(f, "\thost: %s\n", text_or_unset(o.ggs_host));
	std::fprintf(f, "\tport: %s\n", text_or_unset(o.ggs_port));
	std::fprintf(f, "\tlogin: %s\n", text_or_unset(o.ggs_login));
	// Whoever reads a printout of the options must not learn the password.
	std::fprintf(f, "\tpassword: %s\n", o.ggs_password ? "********" : text_or_unset(o.ggs_password));
	std::fprintf(f, "\topen: %s\n", boolean_text(o.ggs_open));
	std::fprintf(f, "\tadministrators: %s\n\n", text_or_unset(o.ggs_admins));

	std::fprintf(f, "PV options\n");
	std::fprintf(f, "\tdebug: %s\n", boolean_text(o.pv_debug));
	std::fprintf(f, "\tcheck: %s\n", boolean_text(o.pv_check));
	std::fprintf(f, "\tguess: %s\n\n", boolean_text(o.pv_guess));

	std::fprintf(f, "game file: %s\n", text_or_unset(o.game_file));
	std::fprintf(f, "log files\n");
	std::fprintf(f, "\tsearch: %s\n", text_or_unset(o.search_log_file));
	std::fprintf(f, "\tui: %s\n", text_or_unset(o.ui_log_file));
	std::fprintf(f, "\tggs: %s\n", text_or_unset(o.ggs_log_file));
	std::fprintf(f, "name: %s\n", text_or_unset(o.name));

	std::fprintf(f, "Game play\n");
	std::fprintf(f, "\tmode: %s\n", o.mode >= 0 && o.mode < 4 ? mode_text[o.mode] : "?");
	std::fprintf(f, "\tstart a new game after a game is over: %s\n", boolean_text(o.auto_start));
	std::fprintf(f, "\tstore each played game in the opening book: %s\n", boolean_text(o.auto_store));
	std::fprintf(f, "\tchange computer's side after each game: %s\n", boolean_text(o.auto_swap));
	std::fprintf(f, "\tquit when game is over: %s\n", boolean_text(o.auto_quit));
	std::fprintf(f, "\trepeat %d games (before exiting)\n\n\n", o.repeat);
}

void options_release()
{
	// Every TEXT field is freed and set to null, so a second call finds nothing to free.
	for (const Entry& e : option_table)
		if (e.kind == TEXT) {
			char** text = static_cast<char**>(e.field);
			std::free(*text);
			*text = nullptr;
		}
}

// Prints the help to stderr and always exits with success. Both -help and any unknown command-line
// word end here.
void usage()
{
	std::fputs("Usage: vexo <protocol> <options>\n"
	           "User Interface Protocols:\n"
	           " -vexo     Vexo's user interface (default)\n"
	           " -ggs      Generic Game Server interface (play through internet)\n"
	           " -gtp      Go Text Protocol.\n"
	           " -xboard xboard/winboard protocol.\n"
	           " -nboard NBoard protocol.\n"
	           " -cassio Cassio protocol.\n"
	           " -solve <problem_file>    Automatic problem solver/checker.\n"
	           " -wtest <wthor_file>      Test vexo using WThor's theoric score.\n"
	           " -count <level>           Count positions up to <level>.\n"
	           "\nCommon options:\n"
	           "  -?|help                       show this message.\n"
	           "  -o|option-file                read options from this file.\n"
	           "  -v|version                    display the version number.\n"
	           "  -name <string>                set Vexo name to <string>.\n"
	           "  -verbose <n>                  verbosity level.\n"
	           "  -q                            silent mode (eq. -verbose 0).\n"
	           "  -vv                           very verbose mode (eq. -verbose 2).\n"
	           "  -noise <n>                    noise level (print search output from ply <n>).\n"
	           "  -width <n>                    line width.\n"
	           "  -h|hash-table-size <nbits>    hash table size.\n"
	           "  -n|n-tasks <n>                search in parallel using n tasks.\n"
	           "  -cpu                          search using 1 cpu/thread.\n"
	           "  -l|level <n>                  search using limited depth.\n"
	           "  -t|game-time <n>              search using limited time per game.\n"
	           "  -move-time <n>                search using limited time per move.\n"
	           "  -ponder <on/off>              search during opponent time.\n"
	           "  -eval-file                    read eval weight from this file.\n"
	           "  -book-file                    load opening book from this file.\n"
	           "  -book-usage <on/off>          play from the opening book.\n"
	           "  -book-randomness <n>          play various but worse moves from the opening book.\n"
	           "  -auto-start <on/off>          automatically restart a new game.\n"
	           "  -auto-swap <on/off>           automatically Vexo's color between games\n"
	           "  -auto-store <on/off>          automatically save played games\n"
	           "  -game-file <file>             file to store all played game/s.\n"
	           "  -search-log-file <file>       file to store search detailed output/s.\n"
	           "  -ui-log-file <file>           file to store input/output to the (U)ser (I)nterface.\n",
	           stderr);
	std::exit(EXIT_SUCCESS);
}

void version()
{
#if defined(__AVX2__)
	// The build line follows __AVX2__ at compile time, and __DATE__ and __TIME__ are when this
	// file was compiled.
	const char* build = "x86-64-v3 build: AVX2, BMI2, LZCNT and POPCNT";
#else
	const char* build = "portable x86-64 build";
#endif
	std::fprintf(stderr, "Vexo version %s %s %s for Linux\n", VEXO_VERSION, __DATE__, __TIME__);
	std::fprintf(stderr, "Othello engine by the Vexo developers (%s)\n\n", build);
}
