// Binary book files of any content. A file the loader accepts must hold
// only sound records, each found again through the index, and must come
// back from a save and a reload as the same records; a file it refuses
// must leave the book empty.
#include "engine/board/position_code.h"
#include "engine/book/book_file.h"
#include "engine/control/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Paths {
	std::string input, saved;
};

const Paths& paths()
{
	static const Paths p = [] {
		char pattern[] = "/tmp/vexo-fuzz-book-XXXXXX";
		const char* dir = mkdtemp(pattern);
		if (dir == nullptr) std::abort();
		// Each input's files go after it; the directory at exit.
		static const std::string kept = dir;
		std::atexit([] { rmdir(kept.c_str()); });
		return Paths{kept + "/input.dat", kept + "/saved.dat"};
	}();
	return p;
}

bool same_record(const Position& a, const Position& b)
{
	if (!board_equal(&a.board, &b.board) || a.leaf.score != b.leaf.score || a.leaf.move != b.leaf.move) return false;
	if (a.n_wins != b.n_wins || a.n_draws != b.n_draws || a.n_losses != b.n_losses || a.n_lines != b.n_lines) return false;
	if (a.score.value != b.score.value || a.score.lower != b.score.lower || a.score.upper != b.score.upper) return false;
	if (a.level != b.level || a.n_link != b.n_link) return false;
	for (int i = 0; i < a.n_link; ++i)
		if (a.links[i].score != b.links[i].score || a.links[i].move != b.links[i].move) return false;
	return true;
}

void check_sound(Book* book)
{
	int n = 0;
	book_for_each(book, [&](const Position& p) {
		char text[64];
		if (position_fault(&p, text) != nullptr) __builtin_trap();
		if (book_find_position(book, &p.board) != &p) __builtin_trap();
		++n;
	});
	if (n != book->n_nodes) __builtin_trap();
}

void run(const std::string& input, const std::string& saved)
{
	Book book{};
	const BookLoad loaded = book_load(&book, input.c_str());
	if (loaded == BOOK_MISSING) __builtin_trap(); // the file was just written
	if (loaded == BOOK_REFUSED) {
		if (book.n_nodes != 0) __builtin_trap();
		book_clear(&book);
		return;
	}
	check_sound(&book);

	if (!book_save(&book, saved.c_str())) __builtin_trap();
	Book again{};
	const BookLoad reloaded = book_load(&again, saved.c_str());
	if (reloaded != BOOK_LOADED || again.n_nodes != book.n_nodes) __builtin_trap();
	check_sound(&again);
	book_for_each(&book, [&](const Position& record) {
		const Position* twin = book_find_position(&again, &record.board);
		if (twin == nullptr || !same_record(record, *twin)) __builtin_trap();
	});
	book_clear(&book);
	book_clear(&again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static FILE* const sink = [] {
		options.info = false;
		hash_code_init();
		return std::fopen("/dev/null", "w");
	}();
	const Paths& p = paths();
	FILE* f = std::fopen(p.input.c_str(), "wb");
	if (f == nullptr) return 0;
	std::fwrite(data, 1, size, f);
	std::fclose(f);
	FILE* err = stderr;
	stderr = sink; // every refused file says why: thousands of lines a second
	run(p.input, p.saved);
	stderr = err;
	std::remove(p.input.c_str());
	std::remove(p.saved.c_str());
	return 0;
}
