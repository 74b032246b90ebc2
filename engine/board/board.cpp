/*
 * Holds a position as two bitboards, side to move then opponent, and converts it to and from text,
 * prints it, maps it through the eight symmetries to a canonical form and plays game moves.
 */
#include "engine/board/board.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/control/report.h"

#include <cctype>

void board_init(Board* board)
{
	board->player = BOARD_INITIAL_PLAYER;
	board->opponent = BOARD_INITIAL_OPPONENT;
}

// Reads up to 64 square letters, skipping other characters, then the first side letter; white to
// move swaps the sides. Too few squares or no side letter warns and returns EMPTY.
int board_set(Board* board, const char* text)
{
	u64 black = 0, white = 0;
	int x = 0;
	const char* s = text ? text : "";
	for (; *s && x < 64; ++s) {
		switch (std::tolower(static_cast<unsigned char>(*s))) {
		case '*': case 'b': case 'x': black |= x_to_bit[x++]; break;
		case 'o': case 'w': white |= x_to_bit[x++]; break;
		case '-': case '.': ++x; break;
		default: break;
		}
	}
	board->player = black;
	board->opponent = white;
	if (x == 64) {
		for (; *s; ++s) {
			switch (std::tolower(static_cast<unsigned char>(*s))) {
			case '*': case 'b': case 'x': return BLACK;
			case 'o': case 'w': board->player = white; board->opponent = black; return WHITE;
			default: break;
			}
		}
	}
	report_warning("board_set: bad string input\n");
	return EMPTY;
}

// text needs room for 67 chars: 64 squares, a space, the side letter and the terminator.
void board_to_string(const Board* board, int colour, char* text)
{
	const u64 black = colour == BLACK ? board->player : board->opponent;
	const u64 white = colour == BLACK ? board->opponent : board->player;
	for (int x = 0; x < 64; ++x) text[x] = (black & x_to_bit[x]) ? 'X' : (white & x_to_bit[x]) ? 'O' : '-';
	text[64] = ' ';
	text[65] = colour == BLACK ? 'X' : 'O';
	text[66] = '\0';
}

void board_print(const Board* board, int colour, FILE* stream)
{
	static const char square_char[2] = {'*', 'O'};
	const char me = square_char[colour & 1], you = square_char[!(colour & 1)];
	const u64 moves = get_moves(board->player, board->opponent);

	std::fputs("  A B C D E F G H\n", stream);
	for (int r = 0; r < 8; ++r) {
		std::fprintf(stream, "%d ", r + 1);
		for (int c = 0; c < 8; ++c) {
			const u64 b = x_to_bit[8 * r + c];
			// Empty squares where the side to move can play show as '.', other empties as '-'.
			std::fputc((board->player & b) ? me : (board->opponent & b) ? you : (moves & b) ? '.' : '-', stream);
			std::fputc(' ', stream);
		}
		std::fprintf(stream, "%d", r + 1);
		// Notes go beside rows 2, 4, 5 and 6; ply is discs minus 3, so the start shows ply 1.
		if (r == 1) std::fprintf(stream, " %c to move", me);
		else if (r == 3) std::fprintf(stream, " %c: discs = %2d    moves = %2d", me, bit_count(board->player), bit_count(moves));
		else if (r == 4)
			std::fprintf(stream, " %c: discs = %2d    moves = %2d", you, bit_count(board->opponent),
			             get_mobility(board->opponent, board->player));
		else if (r == 5)
			std::fprintf(stream, "  empties = %2d      ply = %2d", board_count_empties(board),
			             bit_count(board->player | board->opponent) - 3);
		std::fputc('\n', stream);
	}
	std::fputs("  A B C D E F G H\n", stream);
}

bool board_equal(const Board* a, const Board* b)
{
	return a->player == b->player && a->opponent == b->opponent;
}

bool board_check(const Board* board)
{
	return (board->player & board->opponent) == 0;
}

void board_pass(Board* board)
{
	const u64 t = board->player;
	board->player = board->opponent;
	board->opponent = t;
}

bool board_must_pass(const Board* board)
{
	return !can_move(board->player, board->opponent) && can_move(board->opponent, board->player);
}

bool board_is_game_over(const Board* board)
{
	return !can_move(board->player, board->opponent) && !can_move(board->opponent, board->player);
}

void board_symmetry(const Board* board, int s, Board* result)
{
	u64 p = board->player, o = board->opponent;
	// Bit 1 mirrors columns, bit 2 rows, bit 4 transposes, in that order, so s from 0 to 7 names
	// the eight symmetries.
	if (s & 1) p = horizontal_mirror(p), o = horizontal_mirror(o);
	if (s & 2) p = vertical_mirror(p), o = vertical_mirror(o);
	if (s & 4) p = transpose(p), o = transpose(o);
	result->player = p;
	result->opponent = o;
}

int board_unique(const Board* board, Board* result)
{
	// The eight images come from three independent involutions, so each
	// image reuses the one before it with a single extra step.
	Board image[8];
	image[0] = *board;
	image[1] = {horizontal_mirror(board->player), horizontal_mirror(board->opponent)};
	image[2] = {vertical_mirror(board->player), vertical_mirror(board->opponent)};
	image[3] = {vertical_mirror(image[1].player), vertical_mirror(image[1].opponent)};
	for (int s = 0; s < 4; ++s) image[s + 4] = {transpose(image[s].player), transpose(image[s].opponent)};

	// Numbering follows board_symmetry: 3 is both mirrors, 4 to 7 transpose 0 to 3. The least
	// (player, opponent) pair wins, ties keeping the lower s, which maps the input onto the
	// result.
	int best = 0;
	for (int s = 1; s < 8; ++s) {
		const Board& a = image[s];
		const Board& b = image[best];
		if (a.player < b.player || (a.player == b.player && a.opponent < b.opponent)) best = s;
	}
	*result = image[best];
	return best;
}

int symmetry_square(int x, int s)
{
	// Values outside 0..63 come back unchanged.
	if (x < 0 || x >= 64) return x;
	if (s & 1) x ^= 7;
	if (s & 2) x ^= 56;
	// Same order as board_symmetry; e.g. x = 1, column 1 of row 0, transposes to 8, column 0 of
	// row 1.
	if (s & 4) x = ((x & 7) << 3) | (x >> 3);
	return x;
}

bool board_apply_game_move(Board* board, int x)
{
	if (x < 0 || x > 63 || ((board->player | board->opponent) & x_to_bit[x])) return false;
	// A side with no move passes first, so x is played by the other side as in a record that omits
	// passes.
	if (!can_move(board->player, board->opponent)) board_pass(board);
	const u64 f = flip(x, board);
	if (f == 0) return false;
	const u64 p = board->player;
	// Sides swap: the new player is the old opponent minus the flipped discs.
	board->player = board->opponent ^ f;
	board->opponent = p ^ (f | x_to_bit[x]);
	return true;
}
