/*
 * Replays each game of a WThor file to the header's depth, solves that position exactly and counts
 * the games whose score differs from the file's theoretical score. Per game, wthor_test validates
 * the replayed board and the stored score, runs the search, compares, can check the principal line
 * through check_pv, and shows a progress line. The node and time totals add up over all games and
 * feed only that progress line.
 */
#include "engine/records/wtest.h"

#include "engine/board/get_moves.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/records/base_analyze.h"
#include "engine/records/wthor.h"
#include "engine/search/root.h"

#include <cstdlib>

static void print_game(const WThorBase* base, int i)
{
	wthor_print_game(base, i, stderr);
}

// The principal line played out as a game must hold no mistake.
static void check_pv(Search* search, const Board* board, int player)
{
	Game game;
	game_init(&game);
	game.initial_board = *board;
	game.player = static_cast<std::uint8_t>(player);
	const Line pv = search->result->pv;
	// Moves outside 0..63 are dropped, and n counts only the kept ones, so the game's moves stay
	// contiguous.
	for (int j = 0, n = 0; j < pv.n_moves; ++j)
		if (pv.move[j] >= 0 && pv.move[j] < 64) game_set_move(&game, n++, pv.move[j]);
	// A nonzero result from game_analyze is taken as mistakes found along the line.
	if (game_analyze(&game, search, 60, false) == 0) return;
	report_warning("Wrong pv:\n");
	board_print(board, player, stderr);
	char text[80];
	board_to_string(board, player, text);
	std::fprintf(stderr, "setboard %s\nplay ", text);
	line_print(&pv, 200, nullptr, stderr);
	std::fputs("\n\n", stderr);
}

int wthor_test(Search* search, const char* file)
{
	WThorBase base;
	wthor_init(&base);
	wthor_load(&base, file);
	const char* separator = search->options.separator ? search->options.separator : "";
	// At verbosity 1 this function prints one result line per game itself, so the search's own
	// output is silenced; other levels pass through unchanged.
	search->options.verbosity = options.verbose == 1 ? 0 : options.verbose;
	if (options.verbose == 1) std::printf("%s\n%s\n", search->options.header ? search->options.header : "", separator);

	const int depth = base.header.depth;
	int errors = 0;
	unsigned long long nodes = 0;
	long long ms = 0;
	for (int i = 0; i < base.n_games; ++i) {
		Board board;
		int player;
		wthor_replay(&base.game[i], depth, &board, &player);
		// A game that ends before reaching the depth is still tested if the board is over; any
		// other shortfall means the replay stopped on an illegal or missing move.
		if (board_count_empties(&board) != depth && !board_is_game_over(&board)) {
			report_warning("Incomplete or Illegal game: %d empties\n", board_count_empties(&board));
			print_game(&base, i);
			continue;
		}
		// The stored value is black's disc count; 2 x 40 - 64 gives a difference of +16 for black,
		// negated when white is to move because the search scores for the side to move.
		int theoretical = 2 * base.game[i].theoretical_score - 64;
		if (player == WHITE) theoretical = -theoretical;
		// A byte above 64 cannot be a disc count, e.g. 70 gives +76.
		if (std::abs(theoretical) > 64) {
			report_warning("Impossible theoric score:\n");
			print_game(&base, i);
			continue;
		}
		search_set_board(search, &board, player);
		search_set_level(search, 60, search->n_empties);
		search->options.time = options.time;
		search->options.time_per_move = options.play_type == PLAY_TIME_PER_MOVE;
		search_go(search);
		if (options.verbose == 1) {
			result_print_line(search->result, stdout);
			std::putchar('\n');
		}
		nodes += search->result->n_nodes;
		ms += search->result->time;
		if (search->result->score != theoretical) {
			report_warning("Wrong theoric score: %+d (Wthor) instead of %+d (Vexo)\n", theoretical, search->result->score);
			print_game(&base, i);
			++errors;
		}
		if (options.pv_check) check_pv(search, &board, player);
		if (options.verbose == 0) {
			// The line ends in a carriage return so each game overwrites it; the newline after the
			// loop keeps the last one.
			std::printf("%s  game: %4d, error: %2d ; %llu n, ", file, i + 1, errors, nodes);
			time_print(ms, false, stdout);
			std::putchar('\r');
			std::fflush(stdout);
		}
	}
	if (options.verbose == 1) std::printf("%s\n", separator);
	std::putchar('\n');
	wthor_free(&base);
	return errors;
}
