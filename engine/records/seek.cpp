/*
 * Searches depth-first for a line of moves leading from a position to a target disc layout,
 * keeping the board and the Line in step. seek_position reads the target and orders it black
 * first. seek plays only moves onto squares the target occupies, because a placed disc never
 * leaves the board. Each failed branch restores the board and pops its move from the line.
 */
#include "engine/records/seek.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/search/line.h"

#include <cstdio>
#include <utility>

// Targets are seen from black's side; `black` tells which mask is black's.
static bool seek(Board* board, bool black_to_move, const Board* target, Line* line)
{
	const u64 black = black_to_move ? board->player : board->opponent;
	const u64 white = black_to_move ? board->opponent : board->player;
	if (black == target->player && white == target->opponent) return true;
	u64 moves = get_moves(board->player, board->opponent);
	if (moves == 0) {
		if (!can_move(board->opponent, board->player)) return false;
		board_pass(board);
		// The pass is undone after the recursive call, so the caller's board is unchanged when the
		// search fails. The pass itself is not pushed onto the line.
		const bool found = seek(board, !black_to_move, target, line);
		board_pass(board);
		return found;
	}
	// A move onto a square that is empty in the target can never lead to it, so it is pruned.
	moves &= target->player | target->opponent;
	for (; moves; moves &= moves - 1) {
		Move m;
		board_get_move(board, first_bit(moves), &m);
		const Board saved = *board;
		board_play(board, &m);
		line_push(line, m.x);
		if (seek(board, !black_to_move, target, line)) return true;
		--line->n_moves;
		*board = saved;
	}
	return false;
}

void seek_position(const Board* board, int player, const char* target)
{
	Board goal;
	const int colour = board_set(&goal, target);
	if (colour == WHITE) std::swap(goal.player, goal.opponent); // black's discs first
	Board b = *board;
	Line line;
	line_init(&line, player);
	if (seek(&b, player == BLACK, &goal, &line)) {
		std::printf("Solution found:\n");
		line_print(&line, 200, " ", stdout);
		std::putchar('\n');
	}
}
