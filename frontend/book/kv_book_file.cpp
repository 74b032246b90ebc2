/*
 * Reads and writes the book file: a four-byte signature, then records, each holding a
 * flags-and-length byte, a branch ply, the leaf's depth, the leaf's value and then its moves. A
 * record with a negative branch ends the list. parse_book replays each record on a board from the
 * point where it leaves the previous line, checking each move as it builds the tree. write_book
 * walks the tree in the same order, so that parsing rebuilds it. load_books tries the preferred
 * file first.
 */
#include "frontend/book/kv_book_file.h"

#include "frontend/model/game.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace mivaro {

namespace {

// The signature has four bytes, and so does each record's fixed part, so a record's length is 4
// plus its move count.
constexpr std::size_t HEADER = 4;
constexpr std::uint8_t FLAGS_MASK = 0xC0;
constexpr std::uint8_t LENGTH_MASK = 0x3F;
constexpr std::uint8_t HEADER_BYTES[HEADER] = {'K', 'V', 'B', '1'};

// -100 is on no part of the value scale: evaluations stop at 99 and losses
// with a margin start at -102.
bool valid_value(std::int8_t v) { return v != -100; }

struct Record {
	std::uint8_t flags;
	int branch;
	std::vector<MoveType> moves;
};

// Each line's leaf closes the record that was opened where the line left
// the previous one.
bool write_lines(const BookNode& node, int ply, Record& open, std::vector<std::uint8_t>& out)
{
	if (node.children.empty()) {
		if (open.moves.size() > static_cast<std::size_t>(MAX_RECORD_MOVES)) return false;
		// The top two bits hold flags and the low six hold the length: flags 0x40 with 3 moves
		// give 0x47.
		out.push_back(static_cast<std::uint8_t>(open.flags | (4 + open.moves.size())));
		out.push_back(static_cast<std::uint8_t>(open.branch));
		out.push_back(static_cast<std::uint8_t>(node.depth));
		out.push_back(static_cast<std::uint8_t>(node.value));
		out.insert(out.end(), open.moves.begin(), open.moves.end());
		return true;
	}
	for (std::size_t i = 0; i < node.children.size(); ++i) {
		const BookNode& child = node.children[i];
		// Below the root, the first child carries on the open record's line. Every other child,
		// and each child of the root, opens a record that branches at this ply.
		if (i == 0 && ply > 0) {
			open.moves.push_back(child.move);
			if (!write_lines(child, ply + 1, open, out)) return false;
		} else {
			Record alternative{child.flags, ply, {child.move}};
			if (!write_lines(child, ply + 1, alternative, out)) return false;
		}
	}
	return true;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in) return std::nullopt;
	std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	// Reaching end of file is normal; only bad() marks a read error.
	if (in.bad()) return std::nullopt;
	return bytes;
}

} // namespace

std::optional<KvBook> parse_book(std::span<const std::uint8_t> bytes)
{
	KvBook book;
	// The nodes of the previous record's line, root first, and its position.
	std::vector<BookNode*> line{&book.root};
	Bopb bopb;
	set_board(bopb);
	bool first = true;
	// Only a record with a negative branch ends the loop; running out of bytes first is a failure.
	for (std::size_t r = HEADER;;) {
		if (r + 2 > bytes.size()) return std::nullopt;
		const int branch = static_cast<std::int8_t>(bytes[r + 1]);
		if (branch < 0) break;
		const std::size_t length = bytes[r] & LENGTH_MASK;
		const std::uint8_t flags = bytes[r] & FLAGS_MASK;
		// A record has a move; it branches off inside the previous line
		// (at its leaf it would make that leaf an inner position).
		if (length < HEADER + 1 || r + length > bytes.size()) return std::nullopt;
		// The branch must fall within the previous line's moves: after a line of 5 moves, branches
		// 0 to 4 are valid. The first record must start at the root.
		if (first ? branch != 0 : branch >= static_cast<int>(line.size()) - 1) return std::nullopt;
		const auto value = static_cast<std::int8_t>(bytes[r + 3]);
		if (!valid_value(value)) return std::nullopt;
		// The line is cut back to branch + 1 nodes, and each move is taken back so the board
		// matches the branch point.
		while (static_cast<int>(line.size()) > branch + 1) {
			line.pop_back();
			m_takeback(bopb);
		}
		for (std::size_t i = r + HEADER; i < r + length; ++i) {
			const auto mv = static_cast<MoveType>(bytes[i]);
			if ((mv != PASS && !is_square(mv)) || !is_legal(bopb, mv)) return std::nullopt;
			std::vector<BookNode>& children = line.back()->children;
			if (std::any_of(children.begin(), children.end(), [mv](const BookNode& n) { return n.move == mv; }))
				return std::nullopt;
			children.push_back({mv, flags, 0, 0, 0, {}});
			line.push_back(&children.back());
			m_perform(bopb, mv);
		}
		// The depth and value belong to the record's last node, its leaf.
		line.back()->depth = static_cast<std::int8_t>(bytes[r + 2]);
		line.back()->value = value;
		first = false;
		r += length;
	}
	count_lines(book.root);
	return book;
}

std::optional<std::vector<std::uint8_t>> write_book(const KvBook& book)
{
	std::vector<std::uint8_t> out(std::begin(HEADER_BYTES), std::end(HEADER_BYTES));
	Record none{FLAGS_OFF, 0, {}};
	if (!book.root.children.empty() && !write_lines(book.root, 0, none, out)) return std::nullopt;
	// The branch byte 0xFF reads as -1 when signed, and that stops parse_book.
	const std::uint8_t end[HEADER] = {HEADER, 0xFF, 0, 0};
	out.insert(out.end(), std::begin(end), std::end(end));
	return out;
}

std::optional<KvBook> load_books(const BookFiles& files, std::string& error)
{
	error.clear();
	std::string path = files.preferred;
	std::optional<std::vector<std::uint8_t>> bytes = read_file(path);
	// The path follows the file that was actually read, so the error text names it.
	if (!bytes || bytes->empty()) bytes = read_file(path = files.fallback);
	// When neither file can be read, error stays empty; it is set only when a file is read but
	// refused.
	if (!bytes) return std::nullopt;
	std::optional<KvBook> book = parse_book(*bytes);
	if (!book) {
		char text[512];
		std::snprintf(text, sizeof text, BOOK_REFUSED_MESSAGE, path.c_str());
		error = text;
	}
	return book;
}

} // namespace mivaro
