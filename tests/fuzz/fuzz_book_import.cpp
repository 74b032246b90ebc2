// Text books of any content through `book import`, then exported. The
// export of what was imported must import again as the same records:
// the text form is how books move between versions, so it may lose
// nothing the importer accepted.
#include "engine/board/position_code.h"
#include "engine/book/book_file.h"
#include "engine/control/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct Paths {
	std::string input, exported;
};

const Paths& paths()
{
	static const Paths p = [] {
		char pattern[] = "/tmp/vexo-fuzz-book-import-XXXXXX";
		const char* dir = mkdtemp(pattern);
		if (dir == nullptr) std::abort();
		static const std::string kept = dir;
		std::atexit([] { rmdir(kept.c_str()); });
		return Paths{kept + "/input.txt", kept + "/exported.txt"};
	}();
	return p;
}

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
	stderr = sink; // a faulty line or a clamped level is reported on every run
	run(p.input, p.exported);
	stderr = err;
	std::remove(p.input.c_str());
	std::remove(p.exported.c_str());
	return 0;
}
