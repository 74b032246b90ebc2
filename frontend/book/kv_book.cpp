#include "frontend/book/kv_book.h"

#include <algorithm>

namespace mivaro {

void count_lines(BookNode& node)
{
	node.lines = node.children.empty() ? 1 : 0;
	for (BookNode& child : node.children) {
		count_lines(child);
		node.lines += child.lines;
	}
}

int transpose_mv(int mv, int sym)
{
	if (mv == PASS) return PASS;
	if (sym >= 3) mv = (mv % 9) * 9 + mv / 9;
	if (sym % 2 == 0) mv = 90 - mv;
	return mv;
}

namespace {

// The target's four images in book orientation, and the replay that looks
// for one of them along the book's lines.
struct Scan {
	std::array<Cells, 4> images;
	int discs, diff;
	Bopb bopb;
	std::vector<int> path;

	// A disc never leaves its square, so once a line covers a square that
	// is empty in an image, that image is out of reach below: `mask` has
	// bit k-1 set for each such image k.
	bool find(const BookNode& node, unsigned mask, int& sym)
	{
		if (bopb.discs == discs) {
			if (node.children.empty() || bopb.diff != diff) return false;
			for (int k = 0; k < 4; ++k)
				if (!(mask >> k & 1) && compare_board(bopb.board, images[k])) {
					sym = k + 1;
					return true;
				}
			return false;
		}
		for (std::size_t i = 0; i < node.children.size(); ++i) {
			const int sq = node.children[i].move;
			unsigned next = mask;
			for (int k = 0; k < 4; ++k)
				if (sq != PASS && images[k][sq] == EMPTY) next |= 1u << k;
			if (next == 15) continue;
			m_perform(bopb, sq);
			path.push_back(static_cast<int>(i));
			if (find(node.children[i], next, sym)) return true;
			path.pop_back();
			m_takeback(bopb);
		}
		return false;
	}
};

template <typename Node>
Node& node_at(Node& root, const std::vector<int>& path)
{
	Node* node = &root;
	for (int i : path) node = &node->children[i];
	return *node;
}

// The value of a move's line converted to the mover's view: the line goes
// on through first children to its leaf, and every other move of it
// changes the point of view.
int line_value(const BookNode& node)
{
	const BookNode* leaf = &node;
	int moves = 1;
	for (; !leaf->children.empty(); ++moves) leaf = &leaf->children.front();
	return moves % 2 == 0 && leaf->value != 100 ? -leaf->value : leaf->value;
}

int line_depth(const BookNode& node)
{
	const BookNode* leaf = &node;
	while (!leaf->children.empty()) leaf = &leaf->children.front();
	return leaf->depth;
}

} // namespace

BookSpot scan_book(const KvBook& book, const Bopb& bopb)
{
	Scan scan;
	for (Cells& image : scan.images) image.fill(BORDER);
	for (int r = 1; r <= 8; ++r)
		for (int c = 1; c <= 8; ++c) {
			const int s = square_of(r, c), t = square_of(c, r);
			scan.images[0][s] = scan.images[1][90 - s] = scan.images[2][t] = scan.images[3][90 - t] = bopb.board[s];
		}
	scan.discs = bopb.discs;
	scan.diff = bopb.diff;
	set_board(scan.bopb);
	BookSpot spot;
	if (scan.find(book.root, 0, spot.sym)) spot.path = std::move(scan.path);
	return spot;
}

bool search_book(const KvBook& book, const Bopb& bopb, Random& random, BookVal& val, BookChoice& choice)
{
	val.fill({});
	choice = {};
	const BookSpot spot = scan_book(book, bopb);
	if (spot.sym == 0) return false;
	enum { closed_off, closed, open } state = open;
	const std::vector<BookNode>& alternatives = node_at(book.root, spot.path).children;
	for (std::size_t i = 0; i < alternatives.size(); ++i) {
		const BookNode& alt = alternatives[i];
		if (i > 0) {
			// Flags are read as a signed byte, so only 0x40 can let a
			// random byte below 32 take over the choice.
			const int f = static_cast<std::int8_t>(alt.flags);
			if (f == 0) state = closed_off;
			if (state == open && (random_draw(random) & 0xFF) + 32 >= f) state = closed;
		}
		const int mv = transpose_mv(alt.move, spot.sym);
		val[mv] = {line_depth(alt), line_value(alt), alt.lines};
		if (state == open) {
			choice.move = static_cast<MoveType>(mv);
			choice.score = val[mv].value;
		}
		if (state != closed_off && choice.candidates.size() < MAX_CANDIDATES)
			choice.candidates.push_back(static_cast<MoveType>(mv));
	}
	return true;
}

void drop_from_book(KvBook& book, const Bopb& bopb, int mv)
{
	const BookSpot spot = scan_book(book, bopb);
	if (spot.sym == 0) return;
	std::vector<BookNode>& alts = node_at(book.root, spot.path).children;
	const int b = transpose_mv(mv, spot.sym);
	// Alternatives after the first one with flags 0 are out of play.
	std::size_t z = 1;
	while (z < alts.size() && alts[z].flags != FLAGS_OFF) ++z;
	std::size_t j = 0;
	while (j < z && alts[j].move != b) ++j;
	if (j == z) return;
	if (j + 1 == z) {
		// No playable alternative after it: a line of its own is switched
		// off; the main continuation stays.
		if (j > 0) alts[j].flags = FLAGS_OFF;
		return;
	}
	// The next alternative takes its place and flags; the demoted move
	// goes last among the playable ones, switched off.
	alts[j + 1].flags = alts[j].flags;
	alts[j].flags = FLAGS_OFF;
	std::rotate(alts.begin() + static_cast<long>(j), alts.begin() + static_cast<long>(j) + 1, alts.begin() + static_cast<long>(z));
}

} // namespace mivaro
