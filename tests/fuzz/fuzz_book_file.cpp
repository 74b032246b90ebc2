// Binary book files of any content. A file the loader accepts must hold
// only sound records, each found again through the index, and must come
// back from a save and a reload as the same records; a file it refuses
// must leave the book empty.
#include "engine/book/book_file.h"
#include "tests/fuzz/fuzz_book_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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
	return fuzz_book_input(data, size, "input.dat", "saved.dat", [](const FuzzFiles& files) { run(files.input, files.output); });
}
