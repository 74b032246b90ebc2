/*
 * Reads and writes the book's binary file, exports it to a text list and imports it back, and
 * opens and closes the book of a session. A binary file is a little-endian header (two magic
 * words, version, release, save date, five book options and a position count), followed by one
 * record per position: two boards, four counts, three scores, link count, level, then two bytes
 * per link and two for the leaf. book_load reads the whole file into memory, checks the header and
 * sizes the hash array from the count. It refuses the file, leaving an empty book, at the first
 * record that is cut short, out of range or stored twice. book_open and book_close work as a pair:
 * a book whose file could not be read is flagged, so closing will not save over that file.
 */
#include "engine/book/book_file.h"

#include "engine/board/get_moves.h"
#include "engine/control/data_path.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/problem.h"
#include "engine/records/safe_file.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t MAGIC_1 = 0x5645584F; // "VEXO"
constexpr std::uint32_t MAGIC_2 = 0x424F4F4B; // "BOOK"
// VERSION must match on load; RELEASE is written but ignored when read.
constexpr int VERSION = 4, RELEASE = 4;
// Magic 4 + 4, version 1, release 1, date 8, five 4-byte options 20 and a 4-byte count: 10 + 8 +
// 20 + 4 = 42.
constexpr size_t HEADER_SIZE = 42;
// Boards 8 + 8, four 4-byte counts 16, three 2-byte scores 6, link count and level 2, leaf 2: 42
// in all, and each link adds 2 more.
constexpr size_t RECORD_MIN_SIZE = 42; // a record without links

// Little-endian fields from a byte buffer; `at` says how far was read.
struct Reader {
	const unsigned char* data;
	size_t size;
	size_t at;
	// Written as size - at so that a large n cannot overflow the sum. get checks no bounds, so
	// each read must come after a has.
	bool has(size_t n) const { return size - at >= n; }
	std::uint64_t get(int n)
	{
		std::uint64_t v = 0;
		// Byte i gives bits 8i to 8i + 7: the bytes 0x34, 0x12 read with n = 2 give 0x1234.
		for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
		at += n;
		return v;
	}
};

void put(std::string& out, std::uint64_t v, int n)
{
	// Only the low n bytes of v are written, lowest first, in the order Reader::get reads them.
	for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

bool read_file(const char* path, std::string* bytes)
{
	FILE* f = std::fopen(path, "rb");
	if (f == nullptr) return false;
	char buffer[1 << 16];
	// Reads in 64 KiB chunks until fread returns 0; the result is false when that stop came from
	// an error rather than the end of the file.
	for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes->append(buffer, n);
	const bool ok = !std::ferror(f);
	std::fclose(f);
	return ok;
}

// One record; false with the reason when it is cut short or unsound.
bool read_position(Reader* r, Position* p, char* why)
{
	if (!r->has(RECORD_MIN_SIZE)) return std::strcpy(why, "the file ends inside a position"), false;
	p->board.player = r->get(8);
	p->board.opponent = r->get(8);
	p->n_wins = static_cast<std::uint32_t>(r->get(4));
	p->n_draws = static_cast<std::uint32_t>(r->get(4));
	p->n_losses = static_cast<std::uint32_t>(r->get(4));
	p->n_lines = static_cast<std::uint32_t>(r->get(4));
	p->score.value = static_cast<std::int16_t>(r->get(2));
	p->score.lower = static_cast<std::int16_t>(r->get(2));
	p->score.upper = static_cast<std::int16_t>(r->get(2));
	p->n_link = static_cast<std::uint8_t>(r->get(1));
	p->level = static_cast<std::uint8_t>(r->get(1));
	// Checked once the link count is known: with 3 links the rest of the record is 3 * 2 + 2 = 8
	// bytes.
	if (!r->has(2 * p->n_link + 2)) return std::strcpy(why, "the file ends inside a position"), false;
	if (p->n_link > 0) p->links.reset(new Link[p->n_link]);
	for (int i = 0; i < p->n_link; ++i) {
		p->links[i].score = static_cast<signed char>(r->get(1));
		p->links[i].move = static_cast<unsigned char>(r->get(1));
	}
	p->leaf.score = static_cast<signed char>(r->get(1));
	p->leaf.move = static_cast<unsigned char>(r->get(1));
	p->done = p->todo = false;
	const auto in_range = [](int v) { return v >= -BOOK_UNKNOWN && v <= BOOK_UNKNOWN; };
	if (p->level > 60) return std::strcpy(why, "its level is above 60"), false;
	if (!in_range(p->score.value) || !in_range(p->score.lower) || !in_range(p->score.upper))
		return std::strcpy(why, "its scores are out of range"), false;
	char text[64];
	if (const char* fault = position_fault(p, text)) {
		// why holds 128 bytes, and the reason is cut at its first newline to fit the one-line
		// error that book_load builds.
		std::snprintf(why, 128, "%s", fault);
		why[std::strcspn(why, "\n")] = '\0';
		return false;
	}
	return true;
}

} // namespace

BookLoad book_load(Book* book, const char* path)
{
	book_init(book);
	// The engine's level is kept here because book_init resets the book. A missing or refused file
	// then leaves the book at that level with the matching number of empties.
	const int level = options.level;
	std::string bytes;
	if (!read_file(path, &bytes)) {
		book->options.level = level;
		book->options.n_empties = book_depth_of_level(level);
		return BOOK_MISSING;
	}
	if (options.info) std::fprintf(stderr, "Loading book from %s...", path);
	Reader r{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
	const auto refuse = [&](const char* format, const char* what = "") {
		book_init(book);
		book->options.level = level;
		book->options.n_empties = book_depth_of_level(level);
		errno = 0;
		report_error("book", "book_load", __LINE__, format, path, what);
		return BOOK_REFUSED;
	};
	// Each read follows a has check, and the || chain stops at the first mismatch.
	if (!r.has(8) || r.get(4) != MAGIC_1 || r.get(4) != MAGIC_2) return refuse("%s is not an vexo opening book\n%s");
	if (!r.has(2) || r.get(1) != VERSION) return refuse("%s is not a compatible version\n%s");
	r.get(1); // the release is not checked
	// Ten bytes have been read, so the other 32 header bytes must be there. This also makes the
	// file at least HEADER_SIZE long for the count check below.
	if (!r.has(HEADER_SIZE - 10)) return refuse("Cannot read book settings from %s\n%s");
	BookDate& d = book->date;
	d.year = static_cast<std::uint16_t>(r.get(2));
	for (std::uint8_t* field : {&d.month, &d.day, &d.hour, &d.minute, &d.second, &d.pad}) *field = static_cast<std::uint8_t>(r.get(1));
	BookOptions& o = book->options;
	for (std::int32_t* field : {&o.level, &o.n_empties, &o.midgame_error, &o.endcut_error, &o.verbosity})
		*field = static_cast<std::int32_t>(r.get(4));
	const std::uint64_t count = r.get(4);
	// Level must be 0..60 and empties 0..61. For the count check, a 462-byte file holds at most
	// (462 - 42) / 42 = 10 records.
	if (book->options.level < 0 || book->options.level > 60 || book->options.n_empties < 0 || book->options.n_empties > 61)
		return refuse("Cannot read book settings from %s\n%s");
	// The count sizes the index: one larger than the file could hold is a
	// corrupt header, not a reason to allocate gigabytes.
	if (count > (bytes.size() - HEADER_SIZE) / RECORD_MIN_SIZE)
		return refuse("%s is corrupt: its header counts more positions than the file holds%s");
	// Example: a count of 100000 needs 16n >= 100000, so n doubles from BOOK_MIN_BUCKETS up to the
	// first value of at least 6250, about 16 positions per bucket at most.
	size_t n = BOOK_MIN_BUCKETS;
	while (16 * n < count) n *= 2;
	book->array.clear();
	book->array.resize(n);
	// Records are read until the buffer is used up, so a partial last record fails inside
	// read_position. The position number reported counts from one: the record after the n_nodes
	// already stored.
	while (r.at < r.size) {
		Position p{};
		char why[128];
		if (!read_position(&r, &p, why)) {
			const std::string what = ": position " + std::to_string(book->n_nodes + 1) + ": " + why;
			return refuse("error while reading %s%s\n", what.c_str());
		}
		// A false from position_array_add is reported as a board stored twice.
		if (!position_array_add(book, std::move(p))) {
			const std::string what = ": position " + std::to_string(book->n_nodes + 1) + " is stored twice";
			return refuse("error while reading %s%s\n", what.c_str());
		}
	}
	// Records and header must agree exactly, so fewer records than counted are refused just like
	// more.
	if (static_cast<std::uint64_t>(book->n_nodes) != count) {
		const std::string what = ": it holds " + std::to_string(book->n_nodes) + " positions, its header says " + std::to_string(count);
		return refuse("error while reading %s%s\n", what.c_str());
	}
	// A book fresh from its file starts with zeroed statistics and nothing to save.
	book->stats = {0, 0, 0};
	book->need_saving = false;
	if (options.info) std::fputs("done\n", stderr);
	return BOOK_LOADED;
}

bool book_save(Book* book, const char* path)
{
	if (options.info) std::fprintf(stderr, "Saving book to %s...", path);
	// The old date is kept so that a failed save leaves the book with the date it had before.
	const BookDate date = book->date;
	book_set_date(book);
	std::string out;
	// The reserve allows three links per position (42 + 6 = 48 bytes); it only saves
	// reallocations.
	out.reserve(HEADER_SIZE + 48 * static_cast<size_t>(book->n_nodes));
	put(out, MAGIC_1, 4);
	put(out, MAGIC_2, 4);
	put(out, VERSION, 1);
	put(out, RELEASE, 1);
	const BookDate& d = book->date;
	put(out, d.year, 2);
	for (std::uint8_t field : {d.month, d.day, d.hour, d.minute, d.second, d.pad}) put(out, field, 1);
	const BookOptions& o = book->options;
	for (std::int32_t field : {o.level, o.n_empties, o.midgame_error, o.endcut_error, o.verbosity}) put(out, static_cast<std::uint32_t>(field), 4);
	put(out, static_cast<std::uint32_t>(book->n_nodes), 4);
	book_for_each(book, [&](const Position& p) {
		put(out, p.board.player, 8);
		put(out, p.board.opponent, 8);
		put(out, p.n_wins, 4);
		put(out, p.n_draws, 4);
		put(out, p.n_losses, 4);
		put(out, p.n_lines, 4);
		// Scores go through uint16_t, so negative values keep their two's-complement bits;
		// read_position casts them back to int16_t.
		put(out, static_cast<std::uint16_t>(p.score.value), 2);
		put(out, static_cast<std::uint16_t>(p.score.lower), 2);
		put(out, static_cast<std::uint16_t>(p.score.upper), 2);
		put(out, p.n_link, 1);
		put(out, p.level, 1);
		for (int i = 0; i < p.n_link; ++i) {
			put(out, static_cast<unsigned char>(p.links[i].score), 1);
			put(out, p.links[i].move, 1);
		}
		put(out, static_cast<unsigned char>(p.leaf.score), 1);
		put(out, p.leaf.move, 1);
	});
	// The whole file is built in memory and written with one fwrite. Whether that write succeeded
	// is handed to safe_file_close, and the save counts only if the open and the close both
	// succeed.
	SafeFile file;
	FILE* f = safe_file_open(&file, path);
	const bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
	if (!f || !safe_file_close(&file, written)) {
		book->date = date;
		ERROR("book", "\nCannot save book to %s\n", path);
		return false;
	}
	if (options.info) std::fputs("done\n", stderr);
	return true;
}

bool book_export(const Book* book, const char* path)
{
	SafeFile file;
	FILE* f = safe_file_open(&file, path);
	if (f == nullptr) {
		ERROR("book", "cannot open file %s\n", path);
		return false;
	}
	if (options.info) std::fprintf(stderr, "Exporting book to %s...", path);
	bool ok = true;
	// book_for_each takes a non-const book, hence the cast; the lambda only reads positions.
	book_for_each(const_cast<Book*>(book), [&](const Position& p) {
		char board[67], move[4];
		// Square x is bit x; player stones print as X and opponent stones as O. The memcpy then
		// adds " X" and its terminator: 64 + 3 = 67 bytes.
		for (int x = 0; x < 64; ++x) {
			const u64 bit = 1ULL << x;
			board[x] = (p.board.player & bit) ? 'X' : (p.board.opponent & bit) ? 'O' : '-';
		}
		std::memcpy(board + 64, " X", 3);
		move_to_string(p.leaf.move, BLACK, move);
		// Once a write fails, ok stays false and the && skips every later fprintf.
		ok = ok && std::fprintf(f, "%s,%d,%s,%d\n", board, p.level, move, p.leaf.score) > 0;
	});
	if (!safe_file_close(&file, ok)) {
		ERROR("book", "cannot export book to %s\n", path);
		return false;
	}
	if (options.info) std::fputs("done\n", stderr);
	return true;
}

// The text after the next ',' or null when there is none.
static const char* after_comma(const char* s)
{
	const char* comma = std::strchr(s, ',');
	return comma ? comma + 1 : nullptr;
}

bool book_import(Book* book, const char* path)
{
	FILE* f = std::fopen(path, "r");
	if (f == nullptr) {
		ERROR("book", "cannot open \"%s\" to import the opening book\n", path);
		book_init(book);
		return false;
	}
	book_init(book);
	// These are taken from the positions actually added: the highest level and the fewest empties,
	// starting from 0 and 60.
	int max_level = 0, min_empties = 60, n = 0;
	for (char* line; (line = string_read_line(f)) != nullptr; std::free(line)) {
		if (*parse_skip_spaces(line) == '\0') continue;
		Board board;
		int colour;
		const char* s = board_parse_text(line, &board, &colour);
		const char* fault = nullptr;
		int level = -1;
		if (s == nullptr) fault = "wrong board";
		else if ((s = after_comma(s)) == nullptr) fault = "missing ',' after board setting";
		else {
			const char* after = parse_int(s, &level);
			level = static_cast<int>(options_clamp(level, -1, 60, "level"));
			// No digits, or a level of -1 (read, or clamped up from anything lower), rejects the
			// line. Clamping also brings any level above 60 down to 60.
			if (after == s || level == -1) fault = "wrong level";
			else s = after;
		}
		if (fault) {
			// Reasons that start with 'w' (wrong board or wrong level) are printed with the line,
			// and the missing comma without it. The first bad line ends the import, and the
			// positions read before it stay in the book.
			if (fault[0] == 'w') report_warning("%s: %s\n", fault, line);
			else report_warning("%s\n", fault);
			report_warning("=> wrong position\n");
			std::free(line);
			break;
		}
		Position p = position_make(&board, level);
		Move move;
		const char* m = after_comma(s);
		// Move and score are optional. The leaf is set only when a move parses and is followed by
		// a comma and an integer score from -64 to 64.
		const char* after_move = m ? parse_move(m, &board, &move) : nullptr;
		if (after_move && after_move != m) {
			int score;
			const char* sc = after_comma(after_move);
			if (sc && parse_int(sc, &score) != sc && score >= -64 && score <= 64)
				p.leaf = {static_cast<signed char>(score), static_cast<unsigned char>(move.x)};
		}
		// A position with a leaf move takes the leaf's score as its value.
		if (p.leaf.move != NOMOVE) p.score.value = p.leaf.score;
		if (position_array_add(book, std::move(p))) {
			if (level > max_level) max_level = level;
			if (board_count_empties(&board) < min_empties) min_empties = board_count_empties(&board);
			// Only added positions count toward the limits and the progress line, which appears
			// every 100000 of them.
			if (++n % 100000 == 0) ui_printf("importing book from %s... %d positions\r", path, n);
		}
	}
	std::fclose(f);
	ui_printf("importing book from %s... %d positions", path, n);
	book->options.level = max_level;
	book->options.n_empties = min_empties;
	book->need_saving = true;
	ui_printf("...done\n");
	// The result is true even when a bad line stopped the import early.
	return true;
}

void book_open(Book* book, const char* name)
{
	const DataPath found = data_path_find(name);
	// When the data paths do not find the name, it is used as given.
	book->file = found.path.empty() ? name : found.path;
	book->refused = false;
	switch (book_load(book, book->file.c_str())) {
	case BOOK_LOADED: break;
	case BOOK_MISSING:
		report_warning("no opening book: cannot open %s (looked in %s)\n", name, data_path_tried(found).c_str());
		break;
	// Only a file that exists but was refused is flagged; a missing one is not, so the book may
	// later be saved there.
	case BOOK_REFUSED: book->refused = true; break;
	}
}

void book_close(Book* book)
{
	if (book->need_saving) {
		// The book is saved only when it changed, and never over a file that was refused.
		if (book->refused)
			report_warning("the book was not saved over %s, which could not be read; \"book save <file>\" saves it elsewhere\n",
			               book->file.c_str());
		else book_save(book, book->file.c_str());
	}
	// In every case need_saving is cleared and the book emptied, so changes to a refused book are
	// lost unless they were saved elsewhere first.
	book->need_saving = false;
	book_clear(book);
}
