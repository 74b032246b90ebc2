// The opening book's store: analysed positions in canonical orientation,
// each with links to the stored positions its moves lead to and a best
// leaving move (its leaf); negamax over that tree gives every position a
// best score, bounds and counts of decided outcomes and lines.
#pragma once

#include "engine/board/move.h"
#include "engine/board/random.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct Search;

struct Link {
	signed char score; // of the continuation, for the side to move
	unsigned char move; // square, PASS or NOMOVE
};

inline constexpr std::uint32_t BOOK_SATURATED = 0xFFFFFFFFu;
// A missing score or bound (-127 or +127).
inline constexpr int BOOK_UNKNOWN = 127;

// Ordered by size: 56 bytes a record, its links apart.
struct Position {
	Board board; // canonical image
	std::unique_ptr<Link[]> links;
	std::uint32_t n_wins, n_draws, n_losses; // exact leaf outcomes below
	std::uint32_t n_lines;                   // leaves below
	struct {
		std::int16_t value, lower, upper;
	} score;
	Link leaf; // best move that is not a link; {-127, NOMOVE} when none
	std::uint8_t n_link;
	std::uint8_t level; // of the leaf's search
	bool done;          // visited by the current negamax pass
	bool todo;          // marked by a building command
};

struct BookDate {
	std::uint16_t year;
	std::uint8_t month, day, hour, minute, second, pad;
};

struct BookOptions {
	std::int32_t level;         // of the leaves' searches
	std::int32_t n_empties;     // positions with fewer than n_empties - 1 empties are not added
	std::int32_t midgame_error; // half-width of a midgame leaf's bounds
	std::int32_t endcut_error;  // half-width of a selective endgame leaf's bounds
	std::int32_t verbosity;     // of the borrowed search during book commands
};

struct Book {
	BookDate date;
	BookOptions options;
	struct {
		int n_nodes, n_links, n_todo;
	} stats;
	std::vector<std::vector<Position>> array; // the buckets; a power of two of them
	int n_nodes;
	bool need_saving;
	Random random;
	Search* search;   // borrowed from the play controller
	std::string file; // where the book was loaded from and is saved at the end
	bool refused;     // that file could not be read: it is never written over unasked
	std::atomic<bool> stop; // set from the input thread: long commands end early
};

inline constexpr int BOOK_MIN_BUCKETS = 65536;
static_assert(sizeof(Position) == 56);

void book_init(Book* book);
// The date of the last save: now.
void book_set_date(Book* book);
void book_create(Book* book, int level, int n_empties);
void book_clear(Book* book);
// The number of empty squares a level solves exactly: the depth of a new
// book made for that level.
int book_depth_of_level(int level);

// The stored position of a board in any orientation, or null.
Position* book_find_position(const Book* book, const Board* board);
// Adds a copy unless the board is stored; false when it was not added.
bool position_array_add(Book* book, Position&& position);
bool position_add_link(Position* position, Link link);
// The moves of `board` (an image of the stored board), best first; returns
// the symmetry that maps the stored board onto it.
int position_get_moves(const Position* position, const Board* board, MoveList* movelist);
bool book_lookup_moves(const Book* book, const Board* board, MoveList* movelist);
void position_print(const Position* position, const Board* board, FILE* f);
void position_print_line(const Position* position, FILE* f);
// A record of `board` with no leaf, no link and unknown scores.
Position position_make(const Board* board, int level);

// The board after a stored move (a square or PASS), seen by the opponent.
Board book_board_after(const Board* board, int x);
void book_insert_board(Book* book, const Board* board);
void position_collect_links(Position* position, Book* book);
void position_evaluate_leaf(Position* position, Book* book);
void position_normalise(Position* position);
void book_link_all(Book* book);
void book_clear_marks(Book* book);
void book_run_negamax(Book* book);
// The bounds of a record's leaf score from the search that gave it: exact
// (true) for a solved leaf, else widened by the book's endgame or midgame
// error, the latter moved by the odd-even effect of the search's depth.
bool position_leaf_bounds(const Book* book, const Position* position, int* lower, int* upper);
// Negamax of one record's subtree (marks cleared by the caller).
int position_negamax(Position* position, Book* book);
void book_sort_links(Book* book);
// Check and repair, link all, negamax, sort: what every command that can
// break the tree's invariants ends with.
void book_fix(Book* book);
void book_check_and_repair(Book* book);
// The first fault of a record (an illegal or non-canonical board, a wrong
// link or leaf, a repeated move) as its warning text, or null; `text`
// holds at least 64 bytes for a warning that names a move.
const char* position_fault(const Position* position, char* text);
void book_merge_from(Book* book, const Book* other);
// Runs f on every record, bucket by bucket.
template <typename F>
void book_for_each(Book* book, F f)
{
	for (auto& bucket : book->array)
		for (Position& p : bucket) f(p);
}

void book_print_info(Book* book);
void book_print_statistics(Book* book);
