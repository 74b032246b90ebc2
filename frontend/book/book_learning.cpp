/*
 * Finds the last book move the computer chose among several candidates and demotes it in the
 * in-memory book; when no such move exists, the book is reloaded from its files instead.
 */
#include "frontend/book/book_learning.h"

#include "frontend/model/move_text.h"

#include <cstdio>

namespace mivaro {

std::string check_lib_line(Game& game, std::optional<KvBook>& book, bool is_white, const BookFiles& files)
{
	const GameRecType& rec = game.rec;
	// Odd entries are white's moves.
	int i = rec.start_idx;
	if ((i % 2 == 1) != is_white) ++i;
	const int end = record_end(rec);
	if (i >= end || rec.moves[i].depth != DEPTH_BOOK) return "";
	int chosen = -1;
	// Steps by two over the computer's consecutive book moves; line[2] holds a second listed
	// candidate, so only moves that had a real choice count.
	for (; i < end && rec.moves[i].depth == DEPTH_BOOK; i += 2)
		if (rec.moves[i].line[2] != 0) chosen = i;
	if (chosen < 0) {
		std::string error;
		book = load_books(files, error);
		return "Book restored";
	}
	// The book is searched by position, so the game steps back to before the chosen move, then
	// forward again to where it was.
	if (book && back_game_to(game, chosen)) {
		drop_from_book(*book, game.bopb, rec.moves[chosen].line[0]);
		back_game_to(game, end);
	}
	char text[64];
	// The number is the move's place in the game, so chosen = start_idx + 6 prints "@ 7".
	std::snprintf(text, sizeof text, "Book - %s @ %d", mv_to_str(rec.moves[chosen].line[0]).c_str(), chosen - rec.start_idx + 1);
	return text;
}

} // namespace mivaro
