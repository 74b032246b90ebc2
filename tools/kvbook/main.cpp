// vexo-kvbook: writes the front-end's book file from the engine's book.
//   vexo-kvbook [--plies n] <engine book> <out>
// The engine's book is a graph of positions; the front-end's is a tree of
// lines from the start. Each position is expanded once (the front-end finds
// transpositions by comparing boards), best move first, and no deeper than
// a record can hold or than --plies asks (a smaller book).
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/book/book_file.h"
#include "engine/search/search.h"
#include "frontend/book/kv_book_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Walk {
	Book* book;
	int max_ply;
	std::set<const Position*> expanded;
};

mivaro::MoveType front_square(int x)
{
	return x == PASS ? mivaro::PASS : static_cast<mivaro::MoveType>(mivaro::square_of(x / 8 + 1, x % 8 + 1));
}

// Disc differences on the front-end's scale: a solved score as a result, a
// midgame score in tenths of a disc (within what the scale can hold).
std::int8_t front_value(int score, bool exact)
{
	if (!exact) return static_cast<std::int8_t>(std::clamp(score * 10, -99, 99));
	if (score == 0) return 100;
	const int margin = std::abs(score);
	const int v = margin >= 2 && margin <= 27 ? 100 + margin : 101;
	return static_cast<std::int8_t>(score > 0 ? v : -v);
}

void expand(Walk& walk, const Board& board, int ply, mivaro::BookNode& node)
{
	const Position* position = book_find_position(walk.book, &board);
	if (position == nullptr || ply >= walk.max_ply || !walk.expanded.insert(position).second) return;
	MoveList moves;
	const int sym = position_get_moves(position, &board, &moves);
	const int leaf = position->leaf.move == NOMOVE ? NOMOVE : symmetry_square(position->leaf.move, sym);
	for (const Move* m = moves.move[0].next; m; m = m->next) {
		const Board next = book_board_after(&board, m->x);
		const Position* child = book_find_position(walk.book, &next);
		int lower = 0, upper = 0;
		const bool exact = m->x == leaf ? position_leaf_bounds(walk.book, position, &lower, &upper)
		                                : child && child->score.lower == child->score.upper;
		mivaro::BookNode c;
		c.move = front_square(m->x);
		// Moves as good as the best may be chosen for variety; the rest are
		// only shown.
		c.flags = m->score == moves.move[0].next->score ? mivaro::FLAGS_CHOOSE : 0x80;
		c.depth = static_cast<std::int8_t>(std::min<int>(child && m->x != leaf ? child->level : position->level, 127));
		c.value = front_value(m->score, exact);
		expand(walk, next, ply + 1, c);
		node.children.push_back(std::move(c));
	}
}

} // namespace

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	int max_ply = mivaro::MAX_RECORD_MOVES;
	if (args.size() == 4 && args[0] == "--plies") {
		max_ply = std::clamp(std::atoi(args[1].c_str()), 1, mivaro::MAX_RECORD_MOVES);
		args.erase(args.begin(), args.begin() + 2);
	}
	if (args.size() != 2) {
		std::fputs("usage: vexo-kvbook [--plies n] <engine book> <out>\n"
		           "Writes the front-end's book file from the engine's book file, its lines\n"
		           "no longer than n moves (at most and by default 59).\n",
		           stderr);
		return 2;
	}
	edge_stability_init();
	hash_code_init();
	hash_move_init();
	level_init();
	Book book;
	book_init(&book);
	if (book_load(&book, args[0].c_str()) != BOOK_LOADED) {
		std::fprintf(stderr, "vexo-kvbook: cannot use the book %s\n", args[0].c_str());
		return 1;
	}
	Walk walk{&book, max_ply, {}};
	Board start;
	board_init(&start);
	mivaro::KvBook tree;
	expand(walk, start, 0, tree.root);
	const auto bytes = mivaro::write_book(tree);
	std::ofstream out(args[1].c_str(), std::ios::binary);
	if (!bytes || !out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()))) {
		std::fprintf(stderr, "vexo-kvbook: cannot write %s\n", args[1].c_str());
		return 1;
	}
	mivaro::count_lines(tree.root);
	std::printf("%d lines, %zu bytes\n", tree.root.lines, bytes->size());
	return 0;
}
