// A leaf search as a question: the board, the moves it leaves out (the
// record's links) and the level. The search tables are wiped before each
// one, so that its answer depends on the question alone: the same book
// comes out of the same commands, whichever process answered its leaves.
#pragma once

#include "engine/book/book.h"

struct LeafQuery {
	Board board;
	u64 excluded; // squares: a search never leaves out a pass
	int level;
};

inline bool leaf_query_equal(const LeafQuery& a, const LeafQuery& b)
{
	return a.board.player == b.board.player && a.board.opponent == b.board.opponent && a.excluded == b.excluded && a.level == b.level;
}

// The search a record's leaf needs with its present links and `also` (a
// move about to become a link, or NOMOVE), if any: none once every move is
// a link, save for a game's end never scored.
bool position_leaf_query(const Position* position, int also, LeafQuery* query);
// The answer of this process's search, printed at `verbosity` 2 and up.
Link leaf_search(Search* search, const LeafQuery& query, int verbosity);
// The answer from the job's workers when there are any, else from the
// book's own search.
Link book_leaf_search(Book* book, const LeafQuery& query);
