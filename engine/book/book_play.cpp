/*
 * Uses the book in play and analysis. book_choose_move picks uniformly among the best-ordered
 * moves within `randomness` of the record's score, and book_main_line repeats it with zero
 * randomness. book_count_lines returns stored counts, or sums its children's counts from the
 * opposite side when any count is saturated. book_analyze undoes a game from its end and compares
 * each move with the book's best alternative. feed walks the book depth first and injects each
 * record's score into the search's hash tables.
 */
#include "engine/book/book_play.h"

#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/ui.h"
#include "engine/search/search.h"

#include <set>
#include <utility>

Move book_choose_move(Book* book, const Board* board, int randomness)
{
	Move none = {0, NOMOVE, 0, 0, nullptr};
	const Position* p = book_find_position(book, board);
	if (p == nullptr) return none;
	MoveList movelist;
	position_get_moves(p, board, &movelist);
	int k = 0;
	// The list is ordered best first, so this counts the leading moves within reach. For example,
	// with a record score of +4, randomness 2 and moves scoring +4, +3, +2 and 0, k is 3.
	for (const Move* m = movelist.move[0].next; m && m->score + randomness >= p->score.value; m = m->next) ++k;
	if (k == 0) return none;
	int i = static_cast<int>(random_get(&book->random) % static_cast<u64>(k));
	const Move* m = movelist.move[0].next;
	while (i-- > 0) m = m->next;
	Move chosen = *m;
	// `next` is cleared because it points into the local move list.
	chosen.next = nullptr;
	return chosen;
}

void book_main_line(Book* book, const Board* board, int first, Line* line)
{
	line_push(line, first);
	Board b = book_board_after(board, first);
	// Stops at GAME_SIZE moves, on leaving the book, at game over, or when no move is chosen.
	while (line->n_moves < GAME_SIZE && book_find_position(book, &b) && !board_is_game_over(&b)) {
		const Move move = book_choose_move(book, &b, 0);
		if (move.x == NOMOVE) break;
		line_push(line, move.x);
		b = book_board_after(&b, move.x);
	}
}

static Board child_of(const Board* board, const Move* move)
{
	return book_board_after(board, move->x);
}

BookLines book_count_lines(const Book* book, const Board* board)
{
	const Position* p = book_find_position(book, board);
	if (p == nullptr) return {0, 0, 0, 0};
	// Any saturated counter means the stored counts are not exact, so they are rebuilt from the
	// children.
	if (p->n_wins != BOOK_SATURATED && p->n_draws != BOOK_SATURATED && p->n_losses != BOOK_SATURATED && p->n_lines != BOOK_SATURATED)
		return {p->n_wins, p->n_draws, p->n_losses, p->n_lines};
	BookLines sum = {0, 0, 0, 0};
	MoveList movelist;
	// The leaf leads out of the book: only links have lines below them.
	const int leaf = symmetry_square(p->leaf.move, position_get_moves(p, board, &movelist));
	for (const Move* m = movelist.move[0].next; m; m = m->next) {
		if (m->x == leaf) continue;
		const Board next = child_of(board, m);
		const BookLines c = book_count_lines(book, &next);
		// A child's counts are from the opponent's side, so wins and losses swap.
		sum.wins += c.losses, sum.draws += c.draws, sum.losses += c.wins, sum.lines += c.lines;
	}
	return sum;
}

void book_print_lines(const Book* book, const Board* board)
{
	const BookLines l = book_count_lines(book, board);
	const unsigned long long games = l.wins + l.draws + l.losses;
	if (games > 0) {
		ui_printf("\nLines: %llu full games", games);
		ui_printf(" with %.2f%% win, %.2f%% draw, %.2f%% loss", 100.0 * l.wins / games, 100.0 * l.draws / games, 100.0 * l.losses / games);
	}
	// Lines that are not full games are reported as incomplete.
	ui_printf("\n       %llu incomplete lines.\n\n", l.lines - games);
}

void book_show_position(const Book* book, const Board* board)
{
	const Position* p = book_find_position(book, board);
	if (p == nullptr) return;
	position_print(p, board, stdout);
	book_print_lines(book, board);
}

// The played move's book score and the best book move leading elsewhere
// (not to an image of the played move's position); false when the book
// does not know the position or the move.
static bool book_analyze_move(const Book* book, const Board* board, int played, int* score, int* n, Move* alternative)
{
	MoveList movelist;
	if (!book_lookup_moves(book, board, &movelist)) return false;
	const Move* played_move = nullptr;
	for (const Move* m = movelist.move[0].next; m; m = m->next)
		if (m->x == played) played_move = m;
	if (played_move == nullptr) return false;
	*score = played_move->score;
	Board image;
	const Board played_child = child_of(board, played_move);
	// Children are compared in canonical form, so any move reaching an image of the played move's
	// position, the played move included, is not an alternative.
	board_unique(&played_child, &image);
	*n = 0;
	for (const Move* m = movelist.move[0].next; m; m = m->next) {
		Board child = child_of(board, m), twin;
		board_unique(&child, &twin);
		if (board_equal(&twin, &image)) continue;
		// The first alternative met is the best one because the list is ordered best first; `n`
		// counts all alternatives.
		if ((*n)++ == 0) *alternative = *m; // best first
	}
	return true;
}

void book_analyze(Book* book, const Play* play, int n)
{
	if (play->i_game > 0) n = static_cast<int>(options_clamp(n, 1, play->i_game, "depth"));
	ui_printf("\n              N     played        alternative\n");
	ui_printf("ply  level   alt. move  score     score   move\n");
	ui_printf("---+-------+-----+-----------+--+---------------\n");
	Board board = play->board;
	int player = play->player;
	for (int k = play->i_game - 1, analysed = 0; k >= 0 && analysed < n; --k) {
		const Move* move = &play->game[k];
		// Undoes the move: the mover's discs lose the flips and the placed square, the other side
		// regains the flips, and the two swap so the mover is to play again.
		const u64 undone = board.opponent ^ (move->flipped | x_to_bit[move->x]);
		board.opponent = board.player ^ move->flipped;
		board.player = undone;
		player = !player;
		// Passes are undone but are neither analysed nor counted against `n`.
		if (move->x == PASS) continue;
		++analysed;
		int score, count;
		Move alt;
		if (!book_analyze_move(book, &board, move->x, &score, &count, &alt)) continue;
		char played_text[4], alt_text[4];
		// Ply number from empties; the standard start with 60 empties is ply 1.
		ui_printf("%3d ", 61 - board_count_empties(&board));
		ui_printf("  book  ");
		ui_printf("%3d   ", count);
		ui_printf(" %s    %+3d  ", move_to_string(move->x, player, played_text), score);
		if (count > 0) {
			ui_printf("%s", score > alt.score ? " > " : score == alt.score ? " = " : " < ");
			ui_printf("  %+3d     %s ", alt.score, move_to_string(alt.x, player, alt_text));
			// Marks a better alternative, and a "strong" disagreement when it is ahead by more
			// than 4.
			if (alt.score > score) ui_printf("<- Vexo disagrees%s", alt.score - score > 4 ? " strongly" : "");
		}
		ui_printf("\n");
	}
}

// The book is a graph: a position reached by many move orders is fed once
// (twice when a later path is on the principal line).
static void feed(const Board* board, const Book* book, Search* search, bool is_pv, std::set<std::pair<u64, u64>> fed[2])
{
	const Position* p = book_find_position(book, board);
	// Each set is keyed by the board as given, not its canonical form. A board fed off the
	// principal line can be fed again once on it.
	if (p == nullptr || !fed[is_pv].insert({board->player, board->opponent}).second) return;
	const Level& l = level_table[p->level > 60 ? 60 : p->level][board_count_empties(board)];
	MoveList movelist;
	position_get_moves(p, board, &movelist);
	for (const Move* m = movelist.move[0].next; m; m = m->next) {
		const Board child = child_of(board, m);
		// Children are fed before this record is injected. The principal line continues only
		// through moves equal to the record's score.
		feed(&child, book, search, is_pv && m->score == p->score.value, fed);
	}
	const Move* best = movelist.move[0].next;
	const int move = best ? best->x : NOMOVE;
	const u64 code = position_hash(board);
	// Lower and upper bounds both equal the book score, which injects it as exact.
	hash_inject(&search->hash_table, board, code, l.depth, l.selectivity, p->score.value, p->score.value, move);
	if (is_pv) hash_inject(&search->pv_table, board, code, l.depth, l.selectivity, p->score.value, p->score.value, move);
}

void book_feed_hash_tables(const Board* board, const Book* book, Search* search, bool is_pv)
{
	std::set<std::pair<u64, u64>> fed[2];
	feed(board, book, search, is_pv, fed);
}

unsigned long long book_child_lines(const Book* book, const Board* board, const Move* move)
{
	const Board child = child_of(board, move);
	return book_count_lines(book, &child).lines;
}
