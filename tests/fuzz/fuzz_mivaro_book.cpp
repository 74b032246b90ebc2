// The front-end's book reader on arbitrary bytes: a file it accepts must
// also survive what the program does with a book (writing it back, look-up
// at the start and after the book's first line, demotion).
#include "frontend/book/kv_book_file.h"

#include <cstddef>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	std::optional<mivaro::KvBook> book = mivaro::parse_book({data, size});
	if (!book) return 0;
	// An accepted book writes back to a file that reads as the same tree.
	const auto bytes = mivaro::write_book(*book);
	if (bytes && mivaro::write_book(*mivaro::parse_book(*bytes)) != bytes) std::abort();
	mivaro::Bopb bopb;
	mivaro::set_board(bopb);
	mivaro::Random random;
	mivaro::BookVal val;
	mivaro::BookChoice choice;
	for (const mivaro::BookNode* node = &book->root; !node->children.empty(); node = &node->children.front()) {
		if (mivaro::search_book(*book, bopb, random, val, choice)) mivaro::drop_from_book(*book, bopb, choice.move);
		mivaro::m_perform(bopb, node->children.front().move);
	}
	return 0;
}
