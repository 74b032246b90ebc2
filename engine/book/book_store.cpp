// The book's index and records: finding a board in any orientation,
// adding records and links, and listing a record's moves.
#include "engine/book/book.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"

#include <algorithm>
#include <cstring>
#include <ctime>

void book_set_date(Book* book)
{
	const std::time_t t = std::time(nullptr);
	std::tm tm;
	localtime_r(&t, &tm);
	book->date = {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
	              static_cast<std::uint8_t>(tm.tm_mday),         static_cast<std::uint8_t>(tm.tm_hour),
	              static_cast<std::uint8_t>(tm.tm_min),          static_cast<std::uint8_t>(tm.tm_sec), 0};
}

void book_init(Book* book)
{
	book_set_date(book);
	book->options.level = 21;
	book->options.n_empties = 24;
	book->options.midgame_error = 2;
	book->options.endcut_error = 1;
	book->stats = {0, 0, 0};
	book->array.clear();
	book->array.resize(BOOK_MIN_BUCKETS);
	book->n_nodes = 0;
	book->need_saving = false;
	// The seed keeps only the clock's low 48 bits.
	random_seed(&book->random, static_cast<u64>(real_clock()) & 0xFFFFFFFFFFFFULL);
}

void book_clear(Book* book)
{
	// Swapping with an empty vector frees the buckets; afterwards lookups return null until
	// position_array_add recreates them.
	std::vector<std::vector<Position>>().swap(book->array);
	book->n_nodes = 0;
}

// Depth for a level; for example, level 5 gives 10, 15 gives 21, 38 gives 32, and anything above
// 41 gives 36.
int book_depth_of_level(int level)
{
	if (level <= 10) return 2 * level;
	if (level <= 18) return 21;
	if (level <= 24) return 24;
	if (level <= 29) return 27;
	if (level <= 35) return 30;
	if (level <= 41) return level - 6;
	return 36;
}

void book_create(Book* book, int level, int n_empties)
{
	ui_printf("New book %d %d...", level, n_empties);
	book_init(book);
	book->options.level = level;
	book->options.n_empties = n_empties;
	Board start;
	board_init(&start);
	book_insert_board(book, &start);
	ui_printf("...done>\n");
	book->need_saving = true;
}

static std::vector<Position>& bucket_of(const Book* book, const Board* unique)
{
	// Masking picks a valid bucket only while the bucket count is a power of two.
	const size_t i = position_hash(unique) & (book->array.size() - 1);
	// The cast lets const lookups return a record that callers may change.
	return const_cast<std::vector<Position>&>(book->array[i]);
}

Position* book_find_position(const Book* book, const Board* board)
{
	if (book->array.empty()) return nullptr;
	Board unique;
	// All eight symmetric images map to one canonical board, so any orientation finds the same
	// record.
	board_unique(board, &unique);
	for (Position& p : bucket_of(book, &unique))
		if (p.board.player == unique.player && p.board.opponent == unique.opponent) return &p;
	return nullptr;
}

// Buckets hold at most 16 records on average: the index doubles as the
// book grows, with the count a load of the saved file would choose, so a
// saved and reloaded book keeps its records' order.
static void book_grow_index(Book* book)
{
	size_t n = book->array.size();
	while (16 * n < static_cast<size_t>(book->n_nodes)) n *= 2;
	if (n == book->array.size()) return;
	std::vector<std::vector<Position>> old(n);
	old.swap(book->array);
	for (auto& bucket : old)
		for (Position& p : bucket) bucket_of(book, &p.board).push_back(std::move(p));
}

bool position_array_add(Book* book, Position&& position)
{
	if (book->array.empty()) book->array.resize(BOOK_MIN_BUCKETS);
	// The board is hashed as given, so it must already be in `board_unique` form or later lookups
	// will miss it.
	std::vector<Position>& bucket = bucket_of(book, &position.board);
	for (const Position& p : bucket)
		if (p.board.player == position.board.player && p.board.opponent == position.board.opponent) return false;
	position.done = true;
	position.todo = false;
	bucket.push_back(std::move(position));
	++book->n_nodes;
	++book->stats.n_nodes;
	// Growing may move every record, so pointers to records taken before this call are invalid
	// afterwards.
	book_grow_index(book);
	return true;
}

Position position_make(const Board* board, int level)
{
	Position p{};
	p.board = *board;
	p.leaf = {-BOOK_UNKNOWN, NOMOVE};
	p.score = {-BOOK_UNKNOWN, -BOOK_UNKNOWN, BOOK_UNKNOWN};
	p.level = static_cast<std::uint8_t>(level);
	p.done = true;
	return p;
}

bool position_add_link(Position* position, Link link)
{
	// An existing link has its score replaced and the call returns false.
	for (int i = 0; i < position->n_link; ++i)
		if (position->links[i].move == link.move) {
			position->links[i].score = link.score;
			return false;
		}
	if (position->n_link == 255) {
		ERROR("book", "cannot allocate opening book position's moves\n");
		return false;
	}
	// The link array is reallocated one entry larger on each new link.
	std::unique_ptr<Link[]> links(new Link[position->n_link + 1]);
	std::copy(position->links.get(), position->links.get() + position->n_link, links.get());
	links[position->n_link++] = link;
	position->links = std::move(links);
	// The record's best score rises with a better link, and a leaf that has become a link is
	// cleared.
	if (link.score > position->score.value) position->score.value = link.score;
	if (position->leaf.move == link.move) position->leaf = {-BOOK_UNKNOWN, NOMOVE};
	return true;
}

int position_get_moves(const Position* position, const Board* board, MoveList* movelist)
{
	int s = 0;
	// Finds the symmetry that maps the stored board onto `board`; link squares are mapped through
	// it.
	for (; s < 8; ++s) {
		Board image;
		board_symmetry(&position->board, s, &image);
		if (board_equal(&image, board)) break;
	}
	if (s == 8) FATAL_ERROR("book", "unreachable code\n");
	int n = 0;
	const auto add = [&](Link link) {
		Move* m = &movelist->move[++n];
		m->x = symmetry_square(link.move, s);
		m->flipped = m->x < 64 ? flip(m->x, board) : 0;
		m->score = link.score;
		m->cost = 0;
	};
	for (int i = 0; i < position->n_link; ++i) add(position->links[i]);
	if (position->leaf.move != NOMOVE) add(position->leaf);
	movelist->n_moves = n;
	// Best first, the first of equal scores kept first.
	Move* previous = &movelist->move[0];
	for (int i = 1; i <= n; ++i) movelist->move[i].next = nullptr;
	// Selection sort with `cost` as a taken mark. Strict `>` keeps the first of equal scores
	// first, so links come before the leaf on ties.
	for (int k = 0; k < n; ++k) {
		int best = -1;
		for (int i = 1; i <= n; ++i)
			if (movelist->move[i].cost == 0 && (best < 0 || movelist->move[i].score > movelist->move[best].score)) best = i;
		movelist->move[best].cost = 1;
		previous->next = &movelist->move[best];
		previous = previous->next;
	}
	previous->next = nullptr;
	for (int i = 1; i <= n; ++i) movelist->move[i].cost = 0;
	return s;
}

bool book_lookup_moves(const Book* book, const Board* board, MoveList* movelist)
{
	const Position* p = book_find_position(book, board);
	if (p == nullptr) return false;
	position_get_moves(p, board, movelist);
	return true;
}

// Black is to move when the number of empty squares is even.
static void print_moves(const Position* position, const Board* board, FILE* f)
{
	MoveList movelist;
	const int leaf = symmetry_square(position->leaf.move, position_get_moves(position, board, &movelist));
	const int colour = board_count_empties(board) % 2 == 0 ? BLACK : WHITE;
	for (const Move* m = movelist.move[0].next; m; m = m->next) {
		char text[4];
		move_to_string(m->x, colour, text);
		// The leaf is shown in angle brackets and links in square brackets. The NOMOVE test stops
		// a link from matching a leaf square mapped from NOMOVE.
		std::fprintf(f, m->x == leaf && position->leaf.move != NOMOVE ? " <%s:%+02d>" : " [%s:%+02d]", text, m->score);
	}
}

void position_print(const Position* position, const Board* board, FILE* f)
{
	const int colour = board_count_empties(board) % 2 == 0 ? BLACK : WHITE;
	board_print(board, colour, f);
	std::fprintf(f, "\nLevel: %d\n", position->level);
	std::fprintf(f, "Best score: %+02d [%+02d, %+02d]\n", position->score.value, position->score.lower, position->score.upper);
	std::fputs("Moves:", f);
	print_moves(position, board, f);
}

void position_print_line(const Position* position, FILE* f)
{
	const Board* b = &position->board;
	const bool black = board_count_empties(b) % 2 == 0;
	char text[67];
	for (int x = 0; x < 64; ++x) {
		const u64 bit = 1ULL << x;
		// The side to move's discs are shown as X when Black is to move and O otherwise.
		text[x] = (b->player & bit) ? (black ? 'X' : 'O') : (b->opponent & bit) ? (black ? 'O' : 'X') : '-';
	}
	text[64] = ' ';
	text[65] = black ? 'X' : 'O';
	text[66] = '\0';
	std::fprintf(f, "{board:%s; level:%d; best: %+02d [%+02d, %+02d];moves:", text, position->level, position->score.value,
	             position->score.lower, position->score.upper);
	print_moves(position, b, f);
	std::fputs("}\n", f);
}
