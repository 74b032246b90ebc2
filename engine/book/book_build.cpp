#include "engine/book/book_build.h"

#include "engine/board/get_moves.h"
#include "engine/book/book_cluster.h"
#include "engine/book/book_file.h"
#include "engine/book/book_leaf.h"
#include "engine/control/options.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/search/search.h"

#include <algorithm>
#include <vector>

namespace {

// The boards of the marked records: expanding adds records, which moves
// the others in memory, so each is looked up again when its turn comes.
std::vector<Board> todo_boards(Book* book)
{
	std::vector<Board> todo;
	book_for_each(book, [&](const Position& p) {
		if (p.todo) todo.push_back(p.board);
	});
	return todo;
}

// Negamax from one record (or the whole tree when it is the start).
void negamax_from(Book* book, const Board* board)
{
	Board start;
	board_init(&start);
	Board a, b;
	// Both boards are reduced to canonical images, so the start is recognised in any orientation.
	board_unique(board, &a);
	board_unique(&start, &b);
	// Marks are cleared first, as position_negamax requires.
	book_clear_marks(book);
	if (board_equal(&a, &b)) book_run_negamax(book);
	else if (Position* p = book_find_position(book, board)) position_negamax(p, book);
}

bool expand_one(Book* book, const Board* board)
{
	Position* p = book_find_position(book, board);
	if (p == nullptr || p->leaf.move == NOMOVE) return false;
	const Board next = book_board_after(&p->board, p->leaf.move);
	Position child = position_make(&next, p->level);
	position_collect_links(&child, book);
	position_evaluate_leaf(&child, book);
	// p is looked up again rather than reused, so the write reaches the record as it is stored
	// after the child's search.
	p = book_find_position(book, board);
	// The child's value is for its own side to move, so it is negated: a child worth +6 makes the
	// parent's old leaf move worth -6.
	p->leaf.score = static_cast<signed char>(-child.score.value);
	position_evaluate_leaf(p, book);
	position_normalise(&child);
	// The child is added only once its links and leaf are set.
	position_array_add(book, std::move(child));
	return true;
}

// Runs `apply` on items 0 to n - 1 in turn. With workers, `expect` first
// tells them the searches of the items ahead, as the book stands: they run
// them meanwhile, and a forecast that the items before made wrong costs
// only its search again, never a different book.
template <typename Expect, typename Apply>
void run_ahead(Book* book, size_t n, Expect expect, Apply apply)
{
	// Without active workers the window is 0 and expect is never called.
	const size_t window = book_cluster_active() ? static_cast<size_t>(book_cluster_width()) : 0;
	size_t forecast = 0;
	for (size_t i = 0; i < n && !book->stop; ++i) {
		// forecast only moves forward, so each item is forecast once: with a window of 4, item 0
		// forecasts items 0 to 3 and each later item one new one.
		for (forecast = std::max(forecast, i); forecast < std::min(n, i + window); ++forecast) expect(forecast);
		apply(i);
	}
	// Reached after the loop, also when it ended early on stop.
	book_cluster_forget();
}

// The searches expand_one will ask for. Collecting links counts them in
// the book's figures, which a forecast must leave alone.
void expect_expansion(Book* book, const Board* board)
{
	const Position* p = book_find_position(book, board);
	if (p == nullptr || p->leaf.move == NOMOVE) return;
	const Board next = book_board_after(&p->board, p->leaf.move);
	Position child = position_make(&next, p->level);
	const auto stats = book->stats;
	position_collect_links(&child, book);
	book->stats = stats;
	LeafQuery query;
	// The same two searches expand_one makes: the child's leaf first, then the parent's with its
	// current leaf move.
	if (position_leaf_query(&child, NOMOVE, &query)) book_cluster_expect(query);
	if (position_leaf_query(p, p->leaf.move, &query)) book_cluster_expect(query);
}

// Expands every marked record: its leaf's position is added (with a leaf
// of its own), the leaf becomes a link and a new leaf is searched.
void book_expand_todo(Book* book, const char* title, const char* suffix)
{
	ui_printf("%s...\r", title);
	long long saved = real_clock();
	int n = 0;
	const std::vector<Board> todo = todo_boards(book);
	run_ahead(
	    book, todo.size(), [&](size_t i) { expect_expansion(book, &todo[i]); },
	    [&](size_t i) {
		    expand_one(book, &todo[i]);
		    // Progress stays on one line unless verbosity is 2 or more.
		    ui_printf("%s...%d/%d done: %d positions, %d links%s", title, ++n, book->stats.n_todo, book->stats.n_nodes,
		              book->stats.n_links, book->options.verbosity >= 2 ? "\n" : "\r");
		    book_save_hourly(book, suffix, &saved);
	    });
	ui_printf("%s...%d/%d done: %d positions, %d links\n", title, n, book->stats.n_todo, book->stats.n_nodes, book->stats.n_links);
}

void mark_todo(Book* book, Position* p, const char* progress, int every)
{
	if (p->todo) return;
	p->todo = true;
	// A progress line every `every` new marks; marking a record twice neither counts nor prints.
	if (++book->stats.n_todo % every == 0) ui_printf(progress, book->stats.n_todo);
}

bool stops_marking(const Book* book, const Position* p)
{
	// done stops a second visit, so a position reached by several lines is handled once.
	return p->done || board_count_empties(&p->board) < book->options.n_empties || board_is_game_over(&p->board);
}

void position_mark_deviate(Book* book, Position* p, int e_self, int e_other, int lower, int upper)
{
	const int value = p->score.value;
	if (stops_marking(book, p) || value < lower || value > upper) return;
	p->done = true;
	for (int i = 0; i < p->n_link; ++i) {
		const int s = p->links[i].score;
		// A link is followed when within e_self of the best value and inside the window: value 4
		// and e_self 2 follow links scoring at least 2.
		if (value - s > e_self || s < lower || s > upper) continue;
		const Board next = book_board_after(&p->board, p->links[i].move);
		// At the child the other side moves: the allowances swap and the window is negated, [-3,
		// 5] becoming [-5, 3].
		if (Position* child = book_find_position(book, &next)) position_mark_deviate(book, child, e_other, e_self, -upper, -lower);
	}
	const int l = p->leaf.score;
	// The leaf is marked under the same test as a link, so it grows into a stored line.
	if (p->leaf.move != NOMOVE && value - l <= e_self && l >= lower && l <= upper) mark_todo(book, p, "Book deviate %d todo\r", 10);
}

void position_mark_enhance(Book* book, Position* p)
{
	if (stops_marking(book, p)) return;
	p->done = true;
	for (int i = 0; i < p->n_link; ++i) {
		const Board next = book_board_after(&p->board, p->links[i].move);
		Position* child = book_find_position(book, &next);
		// Seen from p the child's bounds are [-upper, -lower]; it is followed when that range
		// reaches p's lower or upper bound.
		if (child && (-child->score.upper >= p->score.lower || -child->score.lower >= p->score.upper)) position_mark_enhance(book, child);
	}
	// An unknown leaf score gives no bounds to compare.
	if (p->leaf.move == NOMOVE || p->leaf.score <= -BOOK_UNKNOWN) return;
	int lower, upper;
	position_leaf_bounds(book, p, &lower, &upper);
	// For example, bounds [2, 6] at p and leaf bounds [0, 8]: 8 >= 6, so the leaf is marked.
	if (lower >= p->score.lower || upper >= p->score.upper) mark_todo(book, p, "Book enhance %d todo\r", 10);
}

void position_mark_keep(Book* book, Position* p, int e_self, int e_other, int lower, int upper)
{
	const int value = p->score.value;
	// Unlike the other markers this keeps game-over records and goes down to n_empties - 1
	// empties.
	if (value < lower || value > upper || board_count_empties(&p->board) < book->options.n_empties - 1) return;
	if (!p->done) {
		p->done = true;
		if (++book->stats.n_todo % 100000 == 0) ui_printf("Book prune %d to keep\r", book->stats.n_todo);
	}
	for (int i = 0; i < p->n_link; ++i) {
		const int s = p->links[i].score;
		if (value - s > e_self || s < lower || s > upper) continue;
		const Board next = book_board_after(&p->board, p->links[i].move);
		Position* child = book_find_position(book, &next);
		// Children already done are not entered again.
		if (child && !child->done) position_mark_keep(book, child, e_other, e_self, -upper, -lower);
	}
}

// Drops the records left unmarked, and the links that led to them.
void remove_unmarked(Book* book)
{
	for (auto& bucket : book->array) {
		// stable_partition moves kept records to the front in their order; the rest are erased.
		const auto kept = std::stable_partition(bucket.begin(), bucket.end(), [](const Position& p) { return p.done; });
		const int removed = static_cast<int>(bucket.end() - kept);
		bucket.erase(kept, bucket.end());
		book->n_nodes -= removed;
		book->stats.n_nodes -= removed;
	}
	book_for_each(book, [&](Position& p) {
		int n = 0;
		for (int i = 0; i < p.n_link; ++i) {
			const Board next = book_board_after(&p.board, p.links[i].move);
			// A link to a dropped record is removed; if it scored above the leaf it becomes the
			// leaf, so the best known continuation survives.
			if (book_find_position(book, &next)) p.links[n++] = p.links[i];
			else if (p.links[i].score > p.leaf.score) p.leaf = p.links[i];
		}
		p.n_link = static_cast<std::uint8_t>(n);
	});
	book->need_saving = true;
	ui_printf("done\n");
}

// The records a pass goes through, as boards: passes add records.
std::vector<Board> boards_of(Book* book, int min_empties)
{
	std::vector<Board> boards;
	book_for_each(book, [&](const Position& p) {
		if (board_count_empties(&p.board) >= min_empties) boards.push_back(p.board);
	});
	return boards;
}

// Inserts the positions of every sequence of up to `depth` moves from
// `line[n]` that ends on a stored position, deepest first.
void fill_from(Book* book, Board* line, int n, int depth, int* shown)
{
	// line[0] is stored already, so only n > 0 counts; then the whole path back to it is inserted,
	// deepest first.
	if (n > 0 && book_find_position(book, &line[n])) {
		for (int i = n; i >= 0; --i) book_insert_board(book, &line[i]);
		if (book->stats.n_nodes + book->stats.n_links > *shown) {
			*shown = book->stats.n_nodes + book->stats.n_links;
			ui_printf("Book fill...%d %d done\r", book->stats.n_nodes, book->stats.n_links);
		}
	}
	// line must hold depth + 1 boards, so book_fill's 64 allow depth up to 63.
	if (n == depth || board_is_game_over(&line[n])) return;
	u64 moves = get_moves(line[n].player, line[n].opponent);
	// With no move the side passes; game over was ruled out, so the opponent's moves follow at the
	// next ply.
	if (moves == 0) {
		line[n + 1] = book_board_after(&line[n], PASS);
		fill_from(book, line, n + 1, depth, shown);
	}
	for (; moves; moves &= moves - 1) {
		line[n + 1] = book_board_after(&line[n], first_bit(moves));
		fill_from(book, line, n + 1, depth, shown);
	}
}

} // namespace

void book_save_hourly(Book* book, const char* suffix, long long* saved)
{
	// Saves only after more than 3600000 clock units since *saved; the clock is read again after
	// saving, so the save's own time is not counted.
	if (real_clock() - *saved <= 3600000) return;
	book_save(book, book_side_file(book, suffix).c_str());
	*saved = real_clock();
}

std::string book_side_file(const Book* book, const char* suffix)
{
	const char* file = book->file.empty() ? options.book_file : book->file.c_str();
	// With no loaded file and no option set: "book.dat" + ".dev" gives "book.dat.dev".
	return std::string(file ? file : "book.dat") + suffix;
}

void book_deviate(Book* book, const Board* board, int r, int a)
{
	if (book_find_position(book, board) == nullptr) return;
	book->stop = false;
	negamax_from(book, board);
	for (;;) {
		// The root is looked up each round, since expansions move records, and its value is read
		// after the latest negamax.
		const int v = book_find_position(book, board)->score.value;
		int added = 0;
		// Two passes a round: first the side to move at board may play up to r below the best
		// while the other plays only best moves, then the reverse.
		for (const auto& [e_self, e_other] : {std::pair{r, 0}, std::pair{0, r}}) {
			ui_printf("Book deviate %d %d:\n", r, a);
			book_clear_marks(book);
			position_mark_deviate(book, book_find_position(book, board), e_self, e_other, v - a, v + a);
			ui_printf("Book deviate %d todo\n", book->stats.n_todo);
			book_expand_todo(book, "Book deviate", ".dev");
			added += book->stats.n_nodes + book->stats.n_links;
		}
		negamax_from(book, board);
		// Ends when the figures read after the two passes sum to 0 or stop was set; otherwise the
		// grown book is saved to the .dev side file.
		if (added == 0 || book->stop) {
			ui_printf("Book deviate %d %d...finished\n", r, a);
			break;
		}
		book_save(book, book_side_file(book, ".dev").c_str());
	}
}

void book_enhance(Book* book, const Board* board, int m, int c)
{
	// The error options are set even when board is not stored.
	book->options.midgame_error = m;
	book->options.endcut_error = c;
	if (book_find_position(book, board) == nullptr) return;
	book->stop = false;
	negamax_from(book, board);
	for (;;) {
		ui_printf("Book enhance %d %d...%d %d:\n", m, c, book->stats.n_nodes, book->stats.n_links);
		book_clear_marks(book);
		position_mark_enhance(book, book_find_position(book, board));
		book_expand_todo(book, "Book enhance", ".enh");
		const int added = book->stats.n_nodes + book->stats.n_links;
		negamax_from(book, board);
		if (added == 0 || book->stop) break;
		book_save(book, book_side_file(book, ".enh").c_str());
	}
	ui_printf("Book enhance %d %d...finished\n", m, c);
}

void book_play(Book* book)
{
	book->stop = false;
	for (;;) {
		book_clear_marks(book);
		book_for_each(book, [&](Position& p) {
			// Records with a leaf but no link, enough empties and a game still on are the line
			// ends to extend.
			if (p.n_link == 0 && board_count_empties(&p.board) >= book->options.n_empties && !board_is_game_over(&p.board))
				mark_todo(book, &p, "Book play...%d todo\r", 100000);
		});
		ui_printf("Book play...%d todo\n", book->stats.n_todo);
		book_expand_todo(book, "Book play", ".play");
		if (book->stats.n_nodes + book->stats.n_links == 0) break;
		book_run_negamax(book);
		// The save comes before the stop test, so a stopped round is kept.
		book_save(book, book_side_file(book, ".play").c_str());
		if (book->stop) break;
	}
	ui_printf("Book play... finished\n");
}

void book_fill(Book* book, int depth)
{
	book->stop = false;
	for (;;) {
		book_clear_marks(book);
		int shown = 0;
		// Only records with at least n_empties empties start paths; boards_of copies them because
		// filling adds records.
		for (const Board& b : boards_of(book, book->options.n_empties)) {
			if (book->stop) break;
			Board line[64];
			line[0] = b;
			fill_from(book, line, 0, depth, &shown);
		}
		ui_printf("Book fill...%d %d done\n", book->stats.n_nodes, book->stats.n_links);
		if (book->stats.n_nodes + book->stats.n_links == 0) break;
		book_run_negamax(book);
		book_save(book, book_side_file(book, ".fill").c_str());
		if (book->stop) break;
	}
	ui_printf("Book fill... finished\n");
}

void book_prune(Book* book)
{
	Board start;
	board_init(&start);
	if (book_find_position(book, &start) == nullptr) return;
	book_run_negamax(book);
	book_clear_marks(book);
	Position* root = book_find_position(book, &start);
	// 254 spans every score gap from -127 to 127: this pass keeps every move of the side to move
	// at the start and only best moves of the other; the next pass swaps them.
	position_mark_keep(book, root, 254, 0, -BOOK_UNKNOWN, BOOK_UNKNOWN);
	position_print_line(root, stdout);
	ui_printf("Book prune %d... done\n", book->stats.n_todo);
	position_mark_keep(book, root, 0, 254, -BOOK_UNKNOWN, BOOK_UNKNOWN);
	ui_printf("Book prune %d... done\n", book->stats.n_todo);
	remove_unmarked(book);
	book_fix(book);
}

void book_subtree(Book* book, const Board* board)
{
	Position* root = book_find_position(book, board);
	if (root == nullptr) return;
	book_clear_marks(book);
	// 254 for both sides keeps every line below root, whatever its score.
	position_mark_keep(book, root, 254, 254, -BOOK_UNKNOWN, BOOK_UNKNOWN);
	position_print_line(root, stdout);
	ui_printf("Book subtree %d... done\n", book->stats.n_todo);
	remove_unmarked(book);
	book_fix(book);
}

// The level a record's leaf is searched again at by deepen, or -1 when
// its search already goes as deep.
static int deepen_level(Book* book, const Position* p)
{
	const int e = board_count_empties(&p->board);
	const int level = book->options.level;
	// p->level is capped at 60 to index level_table.
	const Level& now = level_table[std::min<int>(p->level, 60)][e];
	const Level& wanted = level_table[level][e];
	// Equal depth and selectivity means a new search would go no deeper.
	return now.depth == wanted.depth && now.selectivity == wanted.selectivity ? -1 : level;
}

// True for a record whose leaf was solved exactly: correct searches it again.
static bool is_solved(const Position* p)
{
	const int e = board_count_empties(&p->board);
	const Level& l = level_table[std::min<int>(p->level, 60)][e];
	// Solved means the entry's depth equals the empties, its selectivity is 5 and there is a leaf
	// to compare.
	return l.depth == e && l.selectivity == 5 && p->leaf.move != NOMOVE;
}

// Tells the workers the search of a record's leaf at `level`.
static void expect_leaf(Book* book, const Board* board, int level)
{
	const Position* p = book_find_position(book, board);
	LeafQuery query;
	if (level < 0 || p == nullptr || !position_leaf_query(p, NOMOVE, &query)) return;
	query.level = level;
	book_cluster_expect(query);
}

void book_deepen(Book* book)
{
	book->stop = false;
	ui_printf("Deepening book...\r");
	long long saved = real_clock();
	int n = 0;
	const std::vector<Board> boards = boards_of(book, 0);
	run_ahead(
	    book, boards.size(), [&](size_t i) { expect_leaf(book, &boards[i], deepen_level(book, book_find_position(book, &boards[i]))); },
	    [&](size_t i) {
		    Position* p = book_find_position(book, &boards[i]);
		    const int level = deepen_level(book, p);
		    if (level < 0) return;
		    p->level = static_cast<std::uint8_t>(level);
		    // The leaf is reset to unknown so position_evaluate_leaf searches afresh at the new
		    // level.
		    p->leaf = {static_cast<signed char>(-BOOK_UNKNOWN), NOMOVE};
		    position_evaluate_leaf(p, book);
		    if (++n % 10 == 0) ui_printf("Deepening book...%d\r", n);
		    book_save_hourly(book, ".dep", &saved);
	    });
	ui_printf("Deepening book...%d done\n", n);
}

void book_correct(Book* book)
{
	book->stop = false;
	ui_printf("Correcting solved positions...\r");
	long long saved = real_clock();
	int n = 0, errors = 0;
	const std::vector<Board> boards = boards_of(book, 0);
	run_ahead(
	    book, boards.size(),
	    [&](size_t i) {
		    const Position* p = book_find_position(book, &boards[i]);
		    expect_leaf(book, &boards[i], is_solved(p) ? p->level : -1);
	    },
	    [&](size_t i) {
		    Position* p = book_find_position(book, &boards[i]);
		    if (!is_solved(p)) return;
		    const Link old = p->leaf;
		    p->leaf = {static_cast<signed char>(-BOOK_UNKNOWN), NOMOVE};
		    position_evaluate_leaf(p, book);
		    ++n;
		    // Only a changed score counts as an error; a different move with the same score does
		    // not.
		    if (p->leaf.score != old.score) {
			    char text[4];
			    ui_printf("\nError found:\n");
			    position_print_line(p, stdout);
			    // The old move is shown in capitals, as move_to_string gives for BLACK.
			    ui_printf("instead of <%s:%d>\n\n", move_to_string(old.move, BLACK, text), old.score);
			    ++errors;
			    ui_printf("Correcting solved positions...%d (%d error found)\r", n, errors);
		    } else if (n % 10 == 0) {
			    ui_printf("Correcting solved positions...%d (%d error found)\r", n, errors);
		    }
		    book_save_hourly(book, ".err", &saved);
	    });
	ui_printf("Correcting solved positions...%d done (%d error found)\n", n, errors);
}
