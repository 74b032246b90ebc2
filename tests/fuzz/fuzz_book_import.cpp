// Text books of any content through `book import`, then exported. The
// export of what was imported must import again as the same records:
// the text form is how books move between versions, so it may lose
// nothing the importer accepted.
#include "engine/book/book_file.h"
#include "tests/fuzz/fuzz_book_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What the text form carries of a record, in an order that does not
// depend on the index.
using Row = std::tuple<u64, u64, int, int, int>;

std::vector<Row> rows(Book* book)
{
	std::vector<Row> v;
	book_for_each(book, [&](const Position& p) { v.emplace_back(p.board.player, p.board.opponent, p.level, p.leaf.move, p.leaf.score); });
	std::sort(v.begin(), v.end());
	return v;
}

void run(const std::string& input, const std::string& exported)
{
	Book book{};
	if (!book_import(&book, input.c_str())) __builtin_trap(); // the file was just written
	if (!book_export(&book, exported.c_str())) __builtin_trap();
	Book again{};
	if (!book_import(&again, exported.c_str()) || again.n_nodes != book.n_nodes || rows(&again) != rows(&book)) __builtin_trap();
	book_clear(&book);
	book_clear(&again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	return fuzz_book_input(data, size, "input.txt", "exported.txt", [](const FuzzFiles& files) { run(files.input, files.output); });
}
