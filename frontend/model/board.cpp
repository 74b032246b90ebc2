#include "frontend/model/board.h"

#include <algorithm>

namespace mivaro {

namespace {

// For each square, the directions with at least two board squares beyond
// it: only there can a move flip anything, so the others are never walked.
struct Directions {
	std::int8_t step[8];
	int n;
};

constexpr auto DIRECTIONS = [] {
	std::array<Directions, BOARD_CELLS> table{};
	constexpr int rows[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
	constexpr int columns[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
	for (int row = 1; row <= 8; ++row) {
		for (int column = 1; column <= 8; ++column) {
			Directions& d = table[square_of(row, column)];
			for (int k = 0; k < 8; ++k) {
				const int far_row = row + 2 * rows[k], far_column = column + 2 * columns[k];
				if (far_row >= 1 && far_row <= 8 && far_column >= 1 && far_column <= 8)
					d.step[d.n++] = static_cast<std::int8_t>(9 * rows[k] + columns[k]);
			}
		}
	}
	return table;
}();

// The opponent's discs from sq in direction d when the run ends on a disc
// of `closing`; 0 otherwise.
int run_length(const Cells& board, int sq, int d, PieceType opponent, PieceType closing)
{
	int k = 0, cell = sq + d;
	for (; board[cell] == opponent; cell += d) ++k;
	return board[cell] == closing ? k : 0;
}

} // namespace

int m_perform(Bopb& bopb, int sq)
{
	const PieceType p = static_cast<PieceType>(bopb.turn), o = static_cast<PieceType>(p ^ 3);
	if (sq == PASS) {
		bopb.stack.push_back(0);
		bopb.diff = -bopb.diff;
		bopb.turn = o;
		return 0;
	}
	if (!is_square(sq) || bopb.board[sq] != EMPTY) return 0;
	int n = 0;
	const Directions& dirs = DIRECTIONS[sq];
	for (int i = 0; i < dirs.n; ++i) {
		const int d = dirs.step[i];
		const int k = run_length(bopb.board, sq, d, o, p);
		// From the far end back to sq; the take-back restores the squares
		// in any order, so only the count matters to it.
		for (int j = k, cell = sq + k * d; j > 0; --j, cell -= d) {
			bopb.board[cell] = p;
			bopb.stack.push_back(static_cast<std::int8_t>(cell));
		}
		n += k;
	}
	if (n == 0) return 0;
	bopb.stack.push_back(static_cast<std::int8_t>(sq));
	bopb.board[sq] = p;
	bopb.discs += 1;
	bopb.diff = -(bopb.diff + 2 * n + 1);
	bopb.stack.push_back(static_cast<std::int8_t>(n));
	bopb.turn = o;
	return n;
}

bool m_takeback(Bopb& bopb)
{
	if (bopb.stack.empty()) return false;
	bopb.diff = -bopb.diff;
	const int n = bopb.stack.back();
	bopb.stack.pop_back();
	if (n > 0) {
		bopb.discs -= 1;
		bopb.diff -= 2 * n + 1;
		bopb.board[bopb.stack.back()] = EMPTY;
		bopb.stack.pop_back();
		// The side now to move is the one whose discs were flipped.
		for (int i = 0; i < n; ++i) {
			bopb.board[bopb.stack.back()] = static_cast<PieceType>(bopb.turn);
			bopb.stack.pop_back();
		}
	}
	bopb.turn ^= 3;
	return true;
}

int m_examine(const Bopb& bopb, int sq)
{
	if (!is_square(sq) || bopb.board[sq] != EMPTY) return 0;
	const PieceType p = static_cast<PieceType>(bopb.turn), o = static_cast<PieceType>(p ^ 3);
	int n = 0;
	const Directions& dirs = DIRECTIONS[sq];
	for (int i = 0; i < dirs.n; ++i) n += run_length(bopb.board, sq, dirs.step[i], o, p);
	return n;
}

void empty_board(Bopb& bopb)
{
	bopb.board.fill(BORDER);
	for (int row = 1; row <= 8; ++row)
		for (int column = 1; column <= 8; ++column) bopb.board[square_of(row, column)] = EMPTY;
	bopb.stack.clear();
	bopb.discs = 0;
	bopb.diff = 0;
	bopb.turn = BLACK;
}

void set_board(Bopb& bopb)
{
	empty_board(bopb);
	bopb.board[square_of(4, 4)] = WHITE;
	bopb.board[square_of(5, 5)] = WHITE;
	bopb.board[square_of(4, 5)] = BLACK;
	bopb.board[square_of(5, 4)] = BLACK;
	bopb.discs = 4;
}

bool compare_board(const Cells& a, const Cells& b)
{
	// Cells 8 to 83 cover the eight rows with their border cells.
	return std::equal(a.begin() + 8, a.begin() + 84, b.begin() + 8);
}

int perform_move(Bopb& bopb, int mv)
{
	bopb.stack.clear();
	return m_perform(bopb, mv);
}

} // namespace mivaro
