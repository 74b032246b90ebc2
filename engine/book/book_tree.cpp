// The operations that keep the book's tree consistent: inserting boards,
// linking, searching leaves, negamax, sorting, repair and merging.
#include "engine/book/book.h"
#include "engine/book/book_leaf.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/search/search.h"

#include <algorithm>

// Returns a copy of the board after move x, so the caller's board is untouched. PASS only swaps
// sides through board_pass. Any other square is built into a Move from the original board and then
// played on the copy. Each child of a position is found by looking up this result.
Board book_board_after(const Board* board, int x)
{
	Board next = *board;
	if (x == PASS) board_pass(&next);
	else {
		Move move;
		board_get_move(board, x, &move);
		board_play(&next, &move);
	}
	return next;
}

void book_insert_board(Book* book, const Board* board)
{
	// Boards with fewer empties than n_empties - 1 are not stored. With n_empties 24, a board of
	// 22 empties is skipped and one of 23 is kept.
	if (board_count_empties(board) < book->options.n_empties - 1) return;
	// A record already in the book is not re-created. It only gains links to children stored
	// since, and it gets a leaf search if it has no leaf yet.
	if (Position* stored = book_find_position(book, board)) {
		position_collect_links(stored, book);
		if (stored->leaf.move == NOMOVE) position_evaluate_leaf(stored, book);
		return;
	}
	// Links and the leaf of a new record are found on the board as given. position_normalise then
	// maps the board and every move together before the record is added.
	Position p = position_make(board, book->options.level);
	position_collect_links(&p, book);
	position_evaluate_leaf(&p, book);
	position_normalise(&p);
	position_array_add(book, std::move(p));
}

// For each legal move whose child board is stored, adds a link scored as the negated child score.
// n_links grows only when position_add_link reports the link as added.
void position_collect_links(Position* position, Book* book)
{
	const Board* board = &position->board;
	const auto link = [&](int x) {
		const Board child = book_board_after(board, x);
		if (const Position* c = book_find_position(book, &child)) {
			if (position_add_link(position, {static_cast<signed char>(-c->score.value), static_cast<unsigned char>(x)}))
				++book->stats.n_links;
		}
	};
	u64 moves = get_moves(board->player, board->opponent);
	// A pass is linked only when the side to move has no move and the opponent has one.
	if (moves == 0 && can_move(board->opponent, board->player)) link(PASS);
	// moves &= moves - 1 clears the lowest set bit, so each legal square is linked once, lowest
	// first. For example, bits 0b1010 visit square 1, then square 3.
	for (; moves; moves &= moves - 1) link(first_bit(moves));
}

// An existing leaf move is first kept as a link, so its score stays in the tree before a new leaf
// replaces it. When position_leaf_query yields no query, the function returns at that point and
// the old leaf is left as it was.
void position_evaluate_leaf(Position* position, Book* book)
{
	if (position->leaf.move != NOMOVE) {
		if (position_add_link(position, position->leaf)) {
			++book->stats.n_links;
			book->need_saving = true;
		}
	}
	LeafQuery query;
	if (!position_leaf_query(position, NOMOVE, &query)) return;
	position->leaf = book_leaf_search(book, query);
	// The position's score only rises here. A leaf scoring below the current value leaves it
	// unchanged.
	if (position->leaf.score > position->score.value) position->score.value = position->leaf.score;
	book->need_saving = true;
}

// board_unique returns the symmetry index s, and 0 leaves the record as it is. Otherwise the board
// is replaced by its unique image, and the leaf move and every link move are mapped by the same s
// so they still fit the board.
void position_normalise(Position* position)
{
	Board unique;
	const int s = board_unique(&position->board, &unique);
	if (s == 0) return;
	position->board = unique;
	position->leaf.move = static_cast<unsigned char>(symmetry_square(position->leaf.move, s));
	for (int i = 0; i < position->n_link; ++i)
		position->links[i].move = static_cast<unsigned char>(symmetry_square(position->links[i].move, s));
}

// Relinks every record and gives a leaf search to those without a leaf. Progress is printed every
// 100000 positions, with \r rewriting the same line.
void book_link_all(Book* book)
{
	ui_printf("Linking book...\r");
	int i = 0;
	book_for_each(book, [&](Position& p) {
		position_collect_links(&p, book);
		if (p.leaf.move == NOMOVE) position_evaluate_leaf(&p, book);
		if (++i % 100000 == 0) ui_printf("Linking book...%d\r", i);
	});
	ui_printf("Linking book...%d done\n", i);
}

// position_negamax computes a position only while its done flag is false, so the flags are cleared
// before each pass.
void book_clear_marks(Book* book)
{
	book->stats = {0, 0, 0};
	book_for_each(book, [](Position& p) { p.done = p.todo = false; });
}

// Caps the win, draw, loss and line counts at BOOK_SATURATED, so sums over large subtrees fit in
// 32 bits.
static std::uint32_t saturate(std::uint64_t n)
{
	return n > BOOK_SATURATED ? BOOK_SATURATED : static_cast<std::uint32_t>(n);
}

// Gives the interval the leaf score is taken to lie in, using the level table at the position's
// level (capped at 60) and its number of empties. When the level's depth differs from the empties,
// the interval is f ± midgame_error shifted down by h, the parity difference of depth and empties.
// For example, depth 21, 24 empties, f = 4 and error 2 give h = 1 and the interval [1, 5].
bool position_leaf_bounds(const Book* book, const Position* position, int* lower, int* upper)
{
	const int e = board_count_empties(&position->board);
	const Level& l = level_table[std::min<int>(position->level, 60)][e];
	const int f = position->leaf.score;
	if (l.depth != e) {
		const int h = (l.depth % 2) - (e % 2);
		*lower = f - book->options.midgame_error - h;
		*upper = f + book->options.midgame_error - h;
		return false;
	}
	// Only selectivity 5 closes the interval to f and returns true. position_negamax then counts
	// the leaf as a win, draw or loss.
	const int error = l.selectivity == 5 ? 0 : book->options.endcut_error;
	*lower = f - error;
	*upper = f + error;
	return l.selectivity == 5;
}

// Depth-first pass: the done flag makes each position computed once per pass, and later visits
// return its stored score. The value is the best of the leaf score and every linked child's
// negated value. Win and loss counts swap sides from child to parent, because a child's loss is
// this side's win.
int position_negamax(Position* position, Book* book)
{
	if (position->done) return position->score.value;
	position->done = true;
	// Everything starts at -BOOK_UNKNOWN, so any leaf or child value beats it. A position with
	// neither a leaf nor a found child keeps that value.
	int value = -BOOK_UNKNOWN, lower = -BOOK_UNKNOWN, upper = -BOOK_UNKNOWN;
	std::uint64_t wins = 0, draws = 0, losses = 0, lines = 0;
	const int f = position->leaf.score;
	if (f != -BOOK_UNKNOWN) {
		value = f;
		// The leaf always adds one line. It adds a result only when its bounds are settled: a leaf
		// of 0 at selectivity 5 gives draws = 1.
		if (position_leaf_bounds(book, position, &lower, &upper)) (f > 0 ? wins : f == 0 ? draws : losses) = 1;
		lines = 1;
	}
	for (int i = 0; i < position->n_link; ++i) {
		Link& link = position->links[i];
		const Board next = book_board_after(&position->board, link.move);
		Position* child = book_find_position(book, &next);
		if (child == nullptr) continue; // a broken link: repair drops it
		const int v = -position_negamax(child, book);
		// Stored link scores are refreshed to the child's new value, because book_sort_links
		// orders moves by them.
		if (link.score != v) {
			link.score = static_cast<signed char>(v);
			book->need_saving = true;
		}
		value = std::max(value, v);
		// A child's bounds are negated and swapped: a child in [-2, 6] makes this move worth [-6,
		// 2].
		lower = std::max(lower, -child->score.upper);
		upper = std::max(upper, -child->score.lower);
		wins += child->n_losses;
		draws += child->n_draws;
		losses += child->n_wins;
		lines += child->n_lines;
	}
	position->score = {static_cast<std::int16_t>(value), static_cast<std::int16_t>(lower), static_cast<std::int16_t>(upper)};
	position->n_wins = saturate(wins);
	position->n_draws = saturate(draws);
	position->n_losses = saturate(losses);
	position->n_lines = saturate(lines);
	return value;
}

// Negamax starts only from the initial board. Records not reachable through links from it keep
// their old scores. A book without the initial board is left untouched.
void book_run_negamax(Book* book)
{
	Board start;
	board_init(&start);
	Position* root = book_find_position(book, &start);
	if (root == nullptr) return;
	ui_printf("Negamaxing book...");
	book_clear_marks(book);
	position_negamax(root, book);
	ui_printf("done\n");
}

// The order matters: repair makes links and leaves legal and boards unique, linking adds missing
// links, negamax sets link scores, and sorting then orders by them.
void book_fix(Book* book)
{
	book_check_and_repair(book);
	book_link_all(book);
	book_run_negamax(book);
	book_sort_links(book);
}

// Selection sort within each position, highest link score first, so links[0] is the best known
// move.
void book_sort_links(Book* book)
{
	ui_printf("Sorting book...");
	book_for_each(book, [](Position& p) {
		for (int i = 0; i + 1 < p.n_link; ++i) {
			int best = i;
			for (int j = i + 1; j < p.n_link; ++j)
				if (p.links[j].score > p.links[best].score) best = j;
			std::swap(p.links[i], p.links[best]);
		}
	});
	ui_printf("done>\n");
}

// Returns null for a consistent record, otherwise a message. book_check_and_repair treats messages
// starting with 'B' as boards no record can be built from. text is a caller buffer of 64
// characters, used for messages that name a move.
const char* position_fault(const Position* p, char* text)
{
	const Board* b = &p->board;
	if (!board_check(b)) return "Board is illegal: Two discs on the same square?\n";
	const u64 centre = 0x0000001818000000ULL;
	if (((b->player | b->opponent) & centre) != centre) return "Board is illegal: Empty center?\n";
	Board unique;
	// A board not in its unique form would be filed under another key, so the record is rebuilt by
	// the repair.
	if (board_unique(b, &unique) != 0 && !board_equal(&unique, b)) return "board is not unique\n";
	const u64 moves = get_moves(b->player, b->opponent);
	const bool pass_ok = moves == 0 && can_move(b->opponent, b->player);
	for (int i = 0; i < p->n_link; ++i) {
		const int x = p->links[i].move;
		if (x == PASS) {
			// A pass link is valid only as the sole link, and only when the mover has no move and
			// the opponent has one.
			if (p->n_link >= 2 || !pass_ok) return "passing move is wrong\n";
		} else if (x >= 64 || !(moves & x_to_bit[x])) {
			std::snprintf(text, 64, "link %s is wrong\n", move_to_string(x, BLACK, text + 32));
			return text;
		}
	}
	const int leaf = p->leaf.move;
	if (leaf == PASS) {
		if (p->n_link > 0 || !pass_ok) return "passing move is wrong\n";
	} else if (leaf == NOMOVE) {
		// A leaf of NOMOVE means every legal move is already linked. The number of links must then
		// equal the number of moves, unless the only link is a pass.
		const bool single_pass = p->n_link == 1 && p->links[0].move == PASS;
		if (p->n_link != bit_count(moves) && !single_pass) return "nomove is wrong\n";
	} else if (leaf >= 64 || !(moves & x_to_bit[leaf])) {
		std::snprintf(text, 64, "leaf %s is wrong\n", move_to_string(leaf, BLACK, text + 32));
		return text;
	}
	// Each move may appear once at most among the links and the leaf.
	for (int i = 0; i < p->n_link; ++i) {
		for (int j = i + 1; j < p->n_link; ++j)
			if (p->links[i].move == p->links[j].move) return "doublon found in links\n";
		if (p->links[i].move == leaf) return "doublon found in links/leaf\n";
	}
	return nullptr;
}

// Every record back in the bucket of its board, duplicates dropped (a
// repaired record may have become the image of another one).
static void book_rebuild_index(Book* book)
{
	// old starts with as many empty buckets as the book has. After the swap the book keeps its
	// bucket count with every bucket empty, and each record is added again from old.
	std::vector<std::vector<Position>> old(book->array.size());
	old.swap(book->array);
	book->n_nodes = 0;
	for (auto& bucket : old)
		for (Position& p : bucket) position_array_add(book, std::move(p));
}

// Each faulty record is reported. An illegal board is blanked and erased afterwards. Any other
// faulty record is rebuilt on its unique board, losing its links and leaf. Those rebuilt records
// are relinked and evaluated only after the whole scan, so lookups see every rewritten board.
void book_check_and_repair(Book* book)
{
	ui_printf("Fixing book...\r");
	int n_repaired = 0;
	bool illegal = false;
	std::vector<Position*> repaired;
	book_for_each(book, [&](Position& p) {
		char text[64];
		const char* fault = position_fault(&p, text);
		if (fault == nullptr) return;
		report_warning("%s", fault);
		if (fault[0] == 'B') {
			board_print(&p.board, BLACK, stderr);
			illegal = true;
			p.n_link = 0; // dropped below: no legal record can be made of it
			// The empty board marks the record for the erase after the scan.
			p.board = {0, 0};
		} else {
			position_print_line(&p, stdout);
			Board unique;
			board_unique(&p.board, &unique);
			p = position_make(&unique, book->options.level);
			repaired.push_back(&p);
		}
		if (++n_repaired % 100000 == 0) ui_printf("fixing book...%d\r", n_repaired);
	});
	for (Position* p : repaired) {
		position_collect_links(p, book);
		position_evaluate_leaf(p, book);
	}
	if (illegal)
		for (auto& bucket : book->array)
			bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [](const Position& p) { return (p.board.player | p.board.opponent) == 0; }),
			             bucket.end());
	if (n_repaired > 0) {
		// The illegal records are erased before the rebuild, so they are not added again.
		book_rebuild_index(book);
		book->need_saving = true;
	}
	ui_printf("Fixing book...%d done\n", n_repaired);
}

// Copies from other only the boards absent from this book, with their level and leaf but no links
// or scores. Those are filled in by linking and negamax later.
void book_merge_from(Book* book, const Book* other)
{
	for (const auto& bucket : other->array)
		for (const Position& o : bucket) {
			if (book_find_position(book, &o.board)) continue;
			Position p = position_make(&o.board, o.level);
			p.leaf = o.leaf;
			if (position_array_add(book, std::move(p))) book->need_saving = true;
		}
}
