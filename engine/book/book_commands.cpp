/*
 * Parses the text of a `book` command, lowercases its first word and runs the matching entry of a
 * fixed table, passing the rest of the line as the parameter. Each entry receives a BookCall that
 * bundles the book, the playing state (its board, search and game index) and that parameter.
 * Before any entry runs, pondering is stopped and the book is pointed at the play's search, so
 * commands that search all use it. The commands that load, import or create a book also set the
 * refused flag, which decides whether the book may later be saved over its file.
 */
#include "engine/book/book_commands.h"

#include "engine/book/book_build.h"
#include "engine/book/book_file.h"
#include "engine/book/book_games.h"
#include "engine/book/book_play.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/records/game_base.h"

#include <climits>
#include <cstring>

namespace {

// Everything a sub-command gets; param points into the text given to book_command, just past the
// sub-command and the spaces after it.
struct BookCall {
	Book* book;
	Play* play;
	const char* param; // after the sub-command
};

// A file name parameter, the book file when it is missing.
std::string file_or_default(const BookCall& c)
{
	// Order of choice: the parameter's first word, then the file the book came from, then the book
	// file of the options. parse_word gets FILENAME_MAX - 1 so the terminator still fits.
	char name[FILENAME_MAX];
	name[0] = '\0';
	parse_word(c.param, name, FILENAME_MAX - 1);
	return *name ? name : c.book->file.empty() ? options.book_file : c.book->file;
}

// Two numbers with their defaults and bounds.
void two_numbers(const char* param, int* a, int lower_a, int upper_a, const char* name_a, int* b, int lower_b, int upper_b, const char* name_b)
{
	// The inner parse_int reads a, and the position it returns is where b is read from; each value
	// is then clamped into its own range, with its name passed to options_clamp.
	parse_int(parse_int(param, a), b);
	*a = static_cast<int>(options_clamp(*a, lower_a, upper_a, name_a));
	*b = static_cast<int>(options_clamp(*b, lower_b, upper_b, name_b));
}

void book_add_command(const BookCall& c)
{
	// The game base is loaded from the word in the parameter and freed in every case. The book is
	// fixed afterwards even when nothing could be loaded.
	GameBase games;
	base_init(&games);
	char name[FILENAME_MAX];
	name[0] = '\0';
	parse_word(c.param, name, FILENAME_MAX - 1);
	if (base_load(&games, name)) book_add_games(c.book, &games);
	else ERROR("book", "no game to add from %s\n", name);
	base_free(&games);
	book_fix(c.book);
}

void deviate(const BookCall& c)
{
	int r = 2, a = 4;
	// Defaults are 2 and 4. The relative error may be negative (-129 to 129), while the absolute
	// error stays within 0 to 65.
	two_numbers(c.param, &r, -129, 129, "relative error", &a, 0, 65, "absolute error");
	book_deviate(c.book, &c.play->board, r, a);
}

void enhance(const BookCall& c)
{
	int m = 2, e = 4;
	two_numbers(c.param, &m, 0, 129, "midgame error", &e, 0, 129, "endcut error");
	book_enhance(c.book, &c.play->board, m, e);
}

void problem(const BookCall& c)
{
	int e = 24, n = 10;
	// Empties run from 0 to 60, and at least one position is asked for.
	two_numbers(c.param, &e, 0, 60, "number of empties", &n, 1, 1000000, "number of positions");
	book_extract_problems(c.book, e, n);
}

std::string file_parameter(const BookCall& c)
{
	char name[FILENAME_MAX];
	name[0] = '\0';
	parse_word(c.param, name, FILENAME_MAX - 1);
	return name;
}

void book_new(const BookCall& c)
{
	// The depth is the number of moves from the start down to which
	// positions are kept.
	int level = 21, depth = 36;
	// Example: `book new 18 40` creates level 18 with 61 - 40 = 21 empties, and the default depth
	// 36 gives 25. Clamping depth to 1..61 keeps that count within 0..60.
	parse_int(parse_int(c.param, &level), &depth);
	level = static_cast<int>(options_clamp(level, 0, 60, "level"));
	depth = static_cast<int>(options_clamp(depth, 1, 61, "depth"));
	book_clear(c.book);
	book_create(c.book, level, 61 - depth);
	// A new book is not refused, so book_close may save it over the book file.
	c.book->refused = false;
}

void book_load_command(const BookCall& c)
{
	const std::string file = file_or_default(c);
	// The book is cleared first, so a failed load leaves an empty book. Its file name is kept even
	// then, but refused is set for a missing file as well as an unreadable one, so book_close will
	// not write there.
	book_clear(c.book);
	const BookLoad loaded = book_load(c.book, file.c_str());
	if (loaded == BOOK_MISSING) ERROR("book", "cannot open %s\n", file.c_str());
	c.book->file = file;
	c.book->refused = loaded != BOOK_LOADED;
}

void book_merge_command(const BookCall& c)
{
	const std::string file = file_or_default(c);
	// The file is loaded into a second book that borrows this book's search. That book is cleared
	// at the end whatever happened, and a merge leaves the result unfixed, hence the warning.
	Book other{};
	other.search = c.book->search;
	if (book_load(&other, file.c_str()) == BOOK_LOADED) {
		book_merge_from(c.book, &other);
		report_warning("Book needs to be fixed before usage\n");
	} else {
		ERROR("book", "cannot merge %s\n", file.c_str());
	}
	book_clear(&other);
}

void book_import_command(const BookCall& c)
{
	const std::string file = file_or_default(c);
	book_clear(c.book);
	// A failed import returns at once with the book emptied. On success the positions are linked,
	// checked and repaired, negamaxed and their links sorted, in that order.
	if (!book_import(c.book, file.c_str())) return;
	book_link_all(c.book);
	book_check_and_repair(c.book);
	book_run_negamax(c.book);
	book_sort_links(c.book);
}

void analyze(const BookCall& c)
{
	// The game number defaults to the play's current one.
	book_analyze(c.book, c.play, parse_int(c.param, c.play->i_game));
}

// Looked up by exact match on the lowercased name, first match first. Several names share one
// function: "a", "analyze" and "analyse", and also "open" and "load".
const struct {
	const char* name;
	void (*run)(const BookCall& c);
} COMMANDS[] = {
    {"new", book_new},
    {"load", book_load_command},
    {"merge", book_merge_command},
    {"save", [](const BookCall& c) { book_save(c.book, file_or_default(c).c_str()); }},
    {"import", book_import_command},
    {"export", [](const BookCall& c) { book_export(c.book, file_or_default(c).c_str()); }},
    {"on", [](const BookCall&) { options.book_usage = true; }},
    {"off", [](const BookCall&) { options.book_usage = false; }},
    {"randomness", [](const BookCall& c) { options.book_randomness = parse_int(c.param, 0); }},
    {"show", [](const BookCall& c) { book_show_position(c.book, &c.play->board); }},
    {"info", [](const BookCall& c) { book_print_info(c.book); }},
    {"stats", [](const BookCall& c) { book_print_statistics(c.book); }},
    {"a", analyze},
    {"analyze", analyze},
    {"analyse", analyze},
    {"feed-hash", [](const BookCall& c) { book_feed_hash_tables(&c.play->board, c.book, &c.play->search, true); }},
    {"fix", [](const BookCall& c) { book_fix(c.book); }},
    {"store", [](const BookCall& c) { play_store(c.play); }},
    {"open", book_load_command},
    {"depth", [](const BookCall& c) { c.book->options.n_empties = 61 - static_cast<int>(options_clamp(parse_int(c.param, 36), 1, 61, "depth")); }},
    {"negamax",
     [](const BookCall& c) {
	     book_run_negamax(c.book);
	     book_sort_links(c.book);
     }},
    {"correct",
     [](const BookCall& c) {
	     book_correct(c.book);
	     // As after adding games, a fix follows the correction.
	     book_fix(c.book);
     }},
    {"prune", [](const BookCall& c) { book_prune(c.book); }},
    {"subtree", [](const BookCall& c) { book_subtree(c.book, &c.play->board); }},
    {"verbose", [](const BookCall& c) { c.book->options.verbosity = parse_int(c.param, c.book->options.verbosity); }},
    {"add", book_add_command},
    {"check", [](const BookCall& c) { book_check_games(c.book, file_parameter(c).c_str()); }},
    {"problem", problem},
    {"extract", [](const BookCall& c) { book_extract_games(c.book, file_parameter(c).c_str()); }},
    {"deviate", deviate},
    {"enhance", enhance},
    {"fill",
     [](const BookCall& c) {
	     // The depth defaults to 1 and is clamped to 1..61.
	     book_fill(c.book, static_cast<int>(options_clamp(parse_int(c.param, 1), 1, 61, "fill depth")));
     }},
    {"play", [](const BookCall& c) { book_play(c.book); }},
    {"deepen", [](const BookCall& c) { book_deepen(c.book); }},
};

} // namespace

void book_command(Book* book, Play* play, const char* param)
{
	char name[32];
	// At most 31 characters of the sub-command are read into name.
	const char* rest = parse_skip_spaces(parse_word(param, name, 31));
	for (char* s = name; *s; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
	// Pondering stops and the book takes the play's search before the lookup, for unknown
	// sub-commands too.
	play_stop_pondering(play);
	book->search = &play->search;
	for (const auto& command : COMMANDS)
		if (std::strcmp(name, command.name) == 0) {
			command.run({book, play, rest});
			return;
		}
	report_warning("Unknown book command: \"%s %s\"\n", name, rest);
}
