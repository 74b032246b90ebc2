/*
 * Renders a Play as text, each of eight rows holding three parts side by side: the position with
 * the legal moves of the side to move, a 24-column panel of clocks, counts and game state, and a
 * board that shows each played square's move number or the initial disc. play_print turns the
 * player/opponent bitboards into Black and White and numbers the moves. For every row it prints
 * the squares, calls print_panel for that row, then the number board, and it flushes the stream at
 * the end.
 */
#include "engine/control/play_print.h"

#include "engine/board/get_moves.h"
#include "engine/control/util.h"

// Wraps the spent time of one side in spaces so the panel row keeps its place.
static void print_clock(long long spent, FILE* f)
{
	std::fputs("  ", f);
	time_print(spent, true, f);
	std::fputs("       ", f);
}

// The panel of the row r, 24 columns wide.
static void print_panel(const Play* play, int r, u64 black, u64 white, FILE* f)
{
	// Rows 4 and 5 show the ply and the turn while the game runs, and the end state once it is
	// over.
	const bool over = play_is_game_over(play);
	switch (r) {
	case 1: print_clock(play->time[BLACK].spent, f); break;
	// Counts the moves Black would have if Black moved now, whichever side is actually to move.
	case 2: std::fprintf(f, "   %2d discs  %2d moves   ", bit_count(black), bit_count(get_moves(black, white))); break;
	case 4:
		if (over) std::fputs("       Game over        ", f);
		else std::fprintf(f, "  ply %2d (%2d empties)   ", play->i_game + 1, board_count_empties(&play->board));
		break;
	case 5:
		if (!over) std::fprintf(f, "    %s's turn (%c)    ", play->player == BLACK ? "Black" : "White", play->player == BLACK ? '*' : 'O');
		else if (bit_count(black) != bit_count(white)) std::fprintf(f, "       %s won        ", bit_count(black) > bit_count(white) ? "Black" : "White");
		else std::fputs("          draw          ", f);
		break;
	case 7: std::fprintf(f, "   %2d discs  %2d moves   ", bit_count(white), bit_count(get_moves(white, black))); break;
	case 8: print_clock(play->time[WHITE].spent, f); break;
	default: std::fputs("                        ", f); break;
	}
}

void play_print(const Play* play, FILE* f)
{
	const Board& b = play->board;
	// The board is stored from the mover's side, so the colours swap when White is to move.
	const u64 black = play->player == BLACK ? b.player : b.opponent;
	const u64 white = play->player == BLACK ? b.opponent : b.player;
	// Dots mark only the moves of the side to move.
	const u64 moves = get_moves(b.player, b.opponent);
	// The initial board's side to move, from the parity of the moves played.
	const int initial_player = play->i_game % 2 == 0 ? play->player : !play->player;
	const u64 initial_black = initial_player == BLACK ? play->initial_board.player : play->initial_board.opponent;
	const u64 initial_white = initial_player == BLACK ? play->initial_board.opponent : play->initial_board.player;
	// number[x] is the 1-based order of the moves on squares 0..63 up to i_game. Passes take no
	// number, so moves on d3, a pass and c5 get 1 and 2.
	int number[64] = {};
	for (int i = 0, n = 0; i < play->i_game; ++i)
		if (play->game[i].x >= 0 && play->game[i].x < 64) number[play->game[i].x] = ++n;

	std::fputs("  A B C D E F G H            BLACK            A  B  C  D  E  F  G  H\n", f);
	for (int r = 1; r <= 8; ++r) {
		std::fprintf(f, "%d ", r);
		for (int c = 0; c < 8; ++c) {
			// Bit 8*(r-1)+c: row 3, column C (c = 2) is bit 18.
			const u64 bit = 1ULL << (8 * (r - 1) + c);
			std::fputc((black & bit) ? '*' : (white & bit) ? 'O' : (moves & bit) ? '.' : '-', f);
			std::fputc(' ', f);
		}
		std::fprintf(f, "%d", r);
		print_panel(play, r, black, white, f);
		std::fprintf(f, "%d ", r);
		for (int c = 0; c < 8; ++c) {
			const int x = 8 * (r - 1) + c;
			// A move number hides the initial-disc mark of its square.
			if (number[x]) std::fprintf(f, "|%2d", number[x]);
			else std::fputs((initial_black & x_to_bit[x]) ? "|##" : (initial_white & x_to_bit[x]) ? "|()" : "|  ", f);
		}
		std::fprintf(f, "| %1d\n", r);
	}
	std::fputs("  A B C D E F G H            WHITE            A  B  C  D  E  F  G  H\n", f);
	std::fflush(f);
}
