// Finished games into the opening book.
#include "engine/book/book.h"
#include "engine/book/book_file.h"
#include "engine/control/options.h"
#include "engine/control/play.h"

#include <string>

void play_store(Play* play)
{
	Book* book = play->book;
	if (book == nullptr) return;
	// Pondering is stopped before the book starts using the play's search.
	play_stop_pondering(play);
	book->search = &play->search;
	book->stats = {0, 0, 0};
	Board boards[PLAY_GAME_SIZE + 1];
	boards[0] = play->initial_board;
	int n = 0;
	// Replays the game from the initial board and stops at the first pass that is not forced or
	// the first move that cannot be applied. Only boards[0..n] are valid.
	for (; n < play->n_game; ++n) {
		const Move* move = &play->game[n];
		Board next = boards[n];
		if (move->x == PASS) {
			if (!board_must_pass(&next)) break;
			board_pass(&next);
		} else if (!board_apply_game_move(&next, move->x)) {
			break;
		}
		boards[n + 1] = next;
	}
	// Inserts the positions from the last one back to the initial board.
	for (int i = n; i >= 0; --i) book_insert_board(book, &boards[i]);
	// When nothing new was added, linking, negamax and saving are skipped.
	if (book->stats.n_nodes + book->stats.n_links == 0) return;
	book_link_all(book);
	book_run_negamax(book);
	// The result goes next to the book file, e.g. "x.book" becomes "x.book.store".
	const std::string store = std::string(options.book_file) + ".store";
	book_save(book, store.c_str());
}
