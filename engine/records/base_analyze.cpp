/*
 * Checks recorded games with an exact endgame solver and, on request, rewrites them from the first
 * mistake; base_complete instead plays unfinished games to their end. game_analyze replays the
 * record into positions, passes included. It then walks back from the final position, taking each
 * played move's score from the position after it and solving the same position without that move
 * to find a better one. base_analyze runs this over a game base and, after a correction, runs it
 * again without correcting to confirm that no error is left.
 */
#include "engine/records/base_analyze.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/records/game_io.h"
#include "engine/search/search.h"

#include <cstring>

namespace {

// A position of the game, passes included, with its played move and the
// best alternative the solver finds.
struct AnalysedPosition {
	Board board;
	int player;
	int move;   // played: a square or PASS
	int stored; // index of the move in the game record; -1 for a pass
	bool solved;
	// Best move and exact score with the played move excluded; NOMOVE and 0 until solved.
	int alternative;
	int alternative_score;
	Line alternative_line;
	// Exact score of the played move for the mover, from the position after it.
	int played_score;
};

// Exact score of the position, the move `excluded` left out.
bool solve_without(Search* search, const Board* board, int player, int excluded, AnalysedPosition* p)
{
	search_set_board(search, board, player);
	// Returns false, leaving p untouched, when the move cannot be excluded or was the only one.
	if (excluded != NOMOVE && !movelist_exclude(&search->movelist, excluded)) return false;
	if (excluded != NOMOVE && search->movelist.n_moves == 0) return false;
	// Level 60 over all empties gives an exact score; game_analyze restores the verbosity.
	search_set_level(search, 60, search->n_empties);
	search->options.verbosity = 0;
	search_go(search);
	p->alternative = search->result->move;
	p->alternative_score = search->result->score;
	p->alternative_line = search->result->pv;
	return true;
}

} // namespace

int game_analyze(Game* game, Search* search, int n, bool correct)
{
	const int verbosity = search->options.verbosity;
	// Up to 60 moves, each possibly preceded by a pass.
	AnalysedPosition position[2 * 60 + 1];
	int n_positions = 0;
	Board b = game->initial_board;
	int player = game->player;
	for (int i = 0; i < 60 && game->move[i] < 64; ++i) {
		// A pass is recorded when the mover cannot move but the opponent can; it is stored as -1,
		// since the record holds no passes.
		if (!can_move(b.player, b.opponent) && can_move(b.opponent, b.player)) {
			position[n_positions++] = {b, player, PASS, -1, false, NOMOVE, 0, {}, 0};
			board_pass(&b);
			player = !player;
		}
		const int x = game->move[i];
		Move m;
		// A square already taken, or a move flipping nothing, stops the analysis, and the game
		// counts one error.
		if ((b.player | b.opponent) & x_to_bit[x] || (board_get_move(&b, x, &m), m.flipped == 0)) {
			char text[4];
			report_warning("\nillegal move %s in game:\n", move_to_string(x, player, text));
			game_write_txt(game, stderr);
			board_print(&b, player, stderr);
			std::fputs("\n\n", stderr);
			return 1;
		}
		position[n_positions++] = {b, player, x, i, false, NOMOVE, 0, {}, 0};
		board_play(&b, &m);
		player = !player;
	}
	// The final position's exact score starts the walk back.
	int best = -SCORE_INF;
	// The final position is solved only with at most n empties; otherwise best stays -SCORE_INF
	// and no position is judged.
	if (board_count_empties(&b) <= n) {
		AnalysedPosition last;
		solve_without(search, &b, player, NOMOVE, &last);
		best = last.alternative_score;
	}
	int errors = 0, first_error = -1;
	// Walking back, the played score is the negated best of the next position, so a next best of
	// +4 gives -4; an alternative at +2 beats it, counts an error and becomes the best carried
	// back. The walk ends at the first position with more than n empties.
	for (int k = n_positions - 1; k >= 0; --k) {
		AnalysedPosition& p = position[k];
		if (board_count_empties(&p.board) > n || best == -SCORE_INF) break;
		p.played_score = -best;
		// Passes and positions with a single legal move are not solved.
		p.solved = p.move != PASS && bit_count(get_moves(p.board.player, p.board.opponent)) > 1 &&
		           solve_without(search, &p.board, p.player, p.move, &p);
		best = p.played_score;
		if (p.solved && p.alternative_score > p.played_score) {
			best = p.alternative_score;
			++errors;
			// Overwritten as k falls, so it ends at the earliest error.
			first_error = k;
		}
	}
	search->options.verbosity = verbosity;
	if (correct && first_error >= 0) {
		// The earliest error decides: the game goes on with the alternative
		// and the solver's line after it.
		const AnalysedPosition& p = position[first_error];
		int i = p.stored;
		// The record is cleared from the error on and the alternative written, followed by the
		// solver's line from its second entry; passes and out-of-range entries are dropped, since
		// a replay puts passes back itself.
		for (int j = i; j < 60; ++j) game_set_move(game, j, NOMOVE);
		game_set_move(game, i++, p.alternative);
		const Line& line = p.alternative_line;
		for (int j = 1; j < line.n_moves && i < 60; ++j)
			if (line.move[j] >= 0 && line.move[j] < 64) game_set_move(game, i++, line.move[j]);
	}
	return errors;
}

void base_analyze(GameBase* base, Search* search, int n, bool correct)
{
	for (int i = 0; i < base->n_games; ++i) {
		Game* game = base->game + i;
		// Games whose game_score is 0 are skipped but still counted in the progress line.
		if (game_score(game) != 0) {
			game_write_txt(game, stdout);
			const int errors = game_analyze(game, search, n, correct);
			if (errors) {
				std::printf("Game #%d contains %d errors", i, errors);
				// The corrected game is analysed again without correcting, and any error left is
				// reported as a bug.
				if (correct) std::printf(game_analyze(game, search, n, false) == 0 ? "... corrected!\n" : "... correction failed! ***BUG DETECTED!***\n");
				else std::putchar('\n');
			}
		}
		std::printf("%d/%d %.1f %% done.\r", i + 1, base->n_games, 100.0 * (i + 1) / base->n_games);
		std::fflush(stdout);
	}
}

void base_complete(GameBase* base, Search* search)
{
	int completed = 0;
	for (int i = 0; i < base->n_games; ++i) {
		Game* game = base->game + i;
		Board b = game->initial_board;
		int player = game->player, ply = 0;
		for (; ply < 60 && game->move[ply] < 64; ++ply) {
			if (!can_move(b.player, b.opponent)) board_pass(&b), player = !player;
			// Replay stops at the first illegal move, and the record is cut there.
			if (!board_apply_game_move(&b, game->move[ply])) break;
			player = !player;
		}
		for (int j = ply; j < 60; ++j) game_set_move(game, j, NOMOVE); // an illegal tail goes
		// Games already over keep their record, with progress printed every 1000 games.
		if (board_is_game_over(&b)) {
			if ((i + 1) % 1000 == 0) std::printf("%d/%d games completed (%.1f %% done).\r", completed, base->n_games, 100.0 * (i + 1) / base->n_games);
			continue;
		}
		for (int turn = 0; turn < 60 && ply < 60 && !board_is_game_over(&b); ++turn) {
			if (!can_move(b.player, b.opponent)) board_pass(&b), player = !player;
			search_set_board(search, &b, player);
			search_set_level(search, options.level, search->n_empties);
			search_go(search);
			const Result* r = search->result;
			// Only an exact search, with depth equal to the empties and selectivity 5, has its
			// whole line played; otherwise only its first move is played and the next turn
			// searches again.
			const bool exact = r->depth == search->n_empties && r->selectivity == 5;
			if (r->score != 0 && search->observer) search->observer(search->result);
			for (int j = 0; j < (exact ? r->pv.n_moves : 1) && ply < 60; ++j) {
				const int x = r->pv.move[j];
				// Passes in the line are played on the board but not written to the record.
				if (x == PASS) {
					board_pass(&b), player = !player;
					continue;
				}
				if (x < 0 || x >= 64 || !board_apply_game_move(&b, x)) break;
				game_set_move(game, ply++, x);
				player = !player;
			}
		}
		++completed;
		std::printf("%d/%d games completed (%.1f %% done).\r", completed, base->n_games, 100.0 * (i + 1) / base->n_games);
		std::fflush(stdout);
	}
	std::printf("%d/%d games completed (all done).          \n", completed, base->n_games);
}
