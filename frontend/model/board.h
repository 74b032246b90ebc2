// The front-end's own position: a bordered mailbox of bytes with a flip
// stack, and the three move primitives that play, take back and examine a
// move on it in place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mivaro {

// A square of row r and column c (both 1-8, rank 1 at the top) is 9·r + c,
// so A1 = 10 and H8 = 80; 0 is a pass and -1 no move.
using MoveType = std::int8_t;
inline constexpr MoveType PASS = 0;
inline constexpr MoveType NO_MOVE = -1;

// Colours are 1 and 2 so that the opponent of p is p xor 3.
using PieceType = std::int8_t;
inline constexpr PieceType BORDER = -1;
inline constexpr PieceType EMPTY = 0;
inline constexpr PieceType BLACK = 1;
inline constexpr PieceType WHITE = 2;
inline constexpr PieceType MARK = 3; // a legal move, on the display board only

// Rows 0 and 9 and column 0 of each row are border cells, so a scan in any
// of the eight directions stops on the border without range checks.
inline constexpr int BOARD_CELLS = 92;
using Cells = std::array<PieceType, BOARD_CELLS>;

inline constexpr int square_of(int row, int column) { return 9 * row + column; }

constexpr bool is_square(int sq)
{
	return sq >= square_of(1, 1) && sq <= square_of(8, 8) && sq % 9 != 0;
}

struct Bopb {
	Cells board{};
	// Per move: the flipped squares, the square played, then the flip count;
	// a pass is a single 0. It grows as needed, so a book line can be played
	// on top of the game's last move.
	std::vector<std::int8_t> stack;
	int discs = 0; // discs on the board
	int diff = 0;  // discs of the side to move minus the opponent's
	int turn = BLACK;
};

// Plays sq (or a pass for 0) for the side to move and returns the number of
// flipped discs; 0 for a square that is not empty or flips nothing, and
// then nothing has changed.
int m_perform(Bopb& bopb, int sq);
// Takes back the move on top of the stack; false when the stack is empty.
bool m_takeback(Bopb& bopb);
// The number of discs sq would flip for the side to move (0 when it is not
// an empty square).
int m_examine(const Bopb& bopb, int sq);

// All squares empty, black to move, an empty stack.
void empty_board(Bopb& bopb);
// The standard start, black to move.
void set_board(Bopb& bopb);
// The eight rows with their border cells are equal.
bool compare_board(const Cells& a, const Cells& b);
// Plays a game move: the stack keeps only that move, so it can be taken
// back while book lines are explored above it.
int perform_move(Bopb& bopb, int mv);

} // namespace mivaro
