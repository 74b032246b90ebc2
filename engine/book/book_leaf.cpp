/*
 * Turns a book record into a leaf search and answers it. position_leaf_query excludes every linked
 * move except `also` and reports whether any move is left to search. leaf_search wipes the tables,
 * excludes those squares, runs with the maximum time per move at the given verbosity, and restores
 * the caller's time and verbosity settings. book_leaf_search sends the query to the cluster when
 * it is active.
 */
#include "engine/book/book_leaf.h"

#include "engine/board/get_moves.h"
#include "engine/book/book_cluster.h"
#include "engine/control/options.h"
#include "engine/search/search.h"

#include <cstdio>

bool position_leaf_query(const Position* position, int also, LeafQuery* query)
{
	const Board* board = &position->board;
	*query = {*board, x_to_bit[also], position->level};
	// `also` counts as a link but is not excluded, so it stays searchable. With 3 links, a new
	// `also` and 6 legal moves, 4 < 6 and a search is needed.
	int n_link = also == NOMOVE ? 0 : 1;
	for (int i = 0; i < position->n_link; ++i) {
		const int x = position->links[i].move;
		if (x == also) continue;
		++n_link;
		query->excluded |= x_to_bit[x];
	}
	const int n_moves = get_mobility(board->player, board->opponent);
	// A board whose side to move has no move, with no links and a score never set, still needs one
	// search to score it.
	const bool unexplored_end = n_moves == 0 && n_link == 0 && position->score.value == -BOOK_UNKNOWN;
	return n_link < n_moves || unexplored_end;
}

Link leaf_search(Search* search, const LeafQuery& query, int verbosity)
{
	search_wipe_tables(search);
	const Board* board = &query.board;
	search_set_board(search, board, board_count_empties(board) % 2 == 0 ? BLACK : WHITE);
	search_set_level(search, query.level, search->n_empties);
	// Each set bit of `excluded` is removed from the move list; `b &= b - 1` clears the lowest
	// bit.
	for (u64 b = query.excluded; b; b &= b - 1) movelist_exclude(&search->movelist, first_bit(b));
	const long long time = search->options.time;
	const bool per_move = search->options.time_per_move;
	const int shown = search->options.verbosity;
	search->options.verbosity = verbosity;
	if (verbosity > 1) {
		const char* header = search->options.header;
		const char* separator = search->options.separator;
		board_print(board, search->player, stdout);
		std::printf("\n%s\n%s\n", header ? header : "", separator ? separator : "");
	}
	// The time settings are overridden for this search only and restored right after it, together
	// with the verbosity.
	search->options.time = OPTIONS_TIME_MAX;
	search->options.time_per_move = true;
	search_go(search);
	search->options.time = time;
	search->options.time_per_move = per_move;
	search->options.verbosity = shown;
	const Result* r = search->result;
	return {static_cast<signed char>(r->score), static_cast<unsigned char>(r->move)};
}

Link book_leaf_search(Book* book, const LeafQuery& query)
{
	if (book_cluster_active()) return book_cluster_search(query);
	return leaf_search(book->search, query, book->options.verbosity);
}
