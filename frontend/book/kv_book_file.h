// The book file: records of the opening tree's root-to-leaf paths in
// depth-first order, each the suffix after the ply it shares with the
// previous one. Read from untrusted bytes, so every record is checked and
// a file that is not a sound book is refused whole.
#pragma once

#include "frontend/book/kv_book.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mivaro {

// Shown when a book file exists but is not a sound book (%s: its path).
inline constexpr const char* BOOK_REFUSED_MESSAGE = "The book file %s is damaged and was not loaded.";

// A record holds at most 63 bytes, its 4-byte header included.
inline constexpr int MAX_RECORD_MOVES = 63 - 4;

std::optional<KvBook> parse_book(std::span<const std::uint8_t> bytes);
// The file image of a tree; nullopt when a line does not fit in a record.
std::optional<std::vector<std::uint8_t>> write_book(const KvBook& book);

// The two files: the first one when it is present and not empty.
struct BookFiles {
	std::string preferred = "data/kvbookx.bin";
	std::string fallback = "data/kvbook.bin";
};
// No book when neither file can be read; `error` gets the refusal text
// when the file read is not a sound book, and is empty otherwise.
std::optional<KvBook> load_books(const BookFiles& files, std::string& error);

} // namespace mivaro
