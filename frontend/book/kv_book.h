// The front-end's opening book in memory: an opening tree whose root is the
// standard start, looked up under the four symmetries that keep the start
// unchanged, giving the computer a book move and the display the book's
// moves with their line counts and values.
#pragma once

#include "frontend/model/board.h"
#include "frontend/model/game.h"
#include "frontend/model/random.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mivaro {

// An alternative with flags 0 ends the alternatives that are listed or
// chosen; 0x40 may take over the choice; 0x80 and 0xC0 are only listed.
inline constexpr std::uint8_t FLAGS_OFF = 0x00;
inline constexpr std::uint8_t FLAGS_CHOOSE = 0x40;

struct BookNode {
	MoveType move = PASS;
	std::uint8_t flags = FLAGS_OFF;
	// Of a leaf only: the search depth behind the line's value, and that
	// value from the view of the player who made this (the line's last) move.
	std::int8_t depth = 0;
	std::int8_t value = 0;
	int lines = 0; // leaves below, this node's own line included
	std::vector<BookNode> children; // in order of preference
};

struct KvBook {
	BookNode root; // the start position, black to move
};

// Leaves below every node; called after the tree is built.
void count_lines(BookNode& node);

// Maps a move between the book's orientation and the board's under
// symmetry 1-4; each is its own inverse.
int transpose_mv(int mv, int sym);

// Where a position is in the book: the child indices from the root and the
// image (1-4) under which the book position equals it; sym 0 when absent.
struct BookSpot {
	std::vector<int> path;
	int sym = 0;
};
BookSpot scan_book(const KvBook& book, const Bopb& bopb);

struct BookSquare {
	int depth = 0;
	int value = 0; // for the side to move
	int lines = 0; // 0: not a book move
};
using BookVal = std::array<BookSquare, BOARD_CELLS>;

// The chosen move and score and the listed candidates, which fit in a
// move's line behind the move itself and before its terminating 0.
inline constexpr int MAX_CANDIDATES = MOVE_LINE_SIZE - 2;
struct BookChoice {
	MoveType move = NO_MOVE;
	int score = 0;
	std::vector<MoveType> candidates;
};

// Fills `val` (cleared first) and, when the position is in the book,
// chooses a move with draws from `random`; false when it is not.
bool search_book(const KvBook& book, const Bopb& bopb, Random& random, BookVal& val, BookChoice& choice);

// Demotes move mv (board orientation) at the position in memory, so the
// computer varies its play there.
void drop_from_book(KvBook& book, const Bopb& bopb, int mv);

} // namespace mivaro
