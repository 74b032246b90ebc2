// Retro-analysis: each move of the game, from the last one back, against
// the best alternative the engine finds without it.
#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/text_ui.h"

#include <cstring>

namespace {

// Tallies per colour: rejections out of checked positions come from searches that were not exact,
// errors out of solved positions from exact ones, and the disc fields sum the losses.
struct AnalysisStats {
	int rejections, checked, rejection_discs;
	int errors, solved, error_discs;
};

// The result of the search that leaves out the played move.
struct Alternative {
	int move;
	int score;
	int depth;
	int percent;
	int n_moves; // moves left once the played one and its twins are gone
};

} // namespace

// The best move other than `played` and the moves that lead to the same
// position up to symmetry; nothing is searched when none is left.
static void search_alternative(Search* search, const Board* board, int player, int played, Alternative* alt)
{
	search_set_board(search, board, player);
	search_set_level(search, options.level, search->n_empties);
	search->options.verbosity = 0;
	// Moves before filtering; this count stands when no move was played.
	alt->n_moves = search->movelist.n_moves;
	if (played == NOMOVE || played == PASS) {
		search_go(search);
	} else {
		Board child = *board, image, twin;
		Move m;
		board_get_move(board, played, &m);
		board_play(&child, &m);
		// The canonical image of the played child; any move whose child has the same canonical
		// image is a twin.
		board_unique(&child, &image);
		const u64 code = position_hash(board);
		// Unlinks twins from the singly linked move list; previous advances only past moves that
		// are kept.
		for (Move* previous = search->movelist.move; previous->next;) {
			Move* move = previous->next;
			child = *board;
			board_play(&child, move);
			board_unique(&child, &twin);
			if (!board_equal(&twin, &image)) {
				previous = move;
				continue;
			}
			previous->next = move->next;
			--search->movelist.n_moves;
			// The removed move is also dropped from this position's entries in both tables, keyed
			// by code.
			hash_drop_move(&search->pv_table, board, code, move->x);
			hash_drop_move(&search->hash_table, board, code, move->x);
		}
		alt->n_moves = search->movelist.n_moves;
		// With no move left, alt keeps its earlier move and score, which print_line does not show
		// when n_moves is 0.
		if (alt->n_moves == 0) return;
		search_go(search);
	}
	const Result* r = search->result;
	alt->move = r->move;
	alt->score = r->score;
	alt->depth = r->depth;
	// The modulo keeps the index inside the six-entry table.
	alt->percent = selectivity_table[r->selectivity % 6].percent;
}

static void print_line(int empties, int mover, int played, int played_score, const Alternative* alt)
{
	char text[4];
	if (options.verbose == 1) std::printf("%78s\r", "");
	// Ply number: 60 empties, the standard start, prints 1.
	std::printf("%3d ", 61 - empties);
	// Depth -1 marks a book result.
	if (alt->depth == -1) std::printf("  book  ");
	else if (alt->percent >= 100) std::printf(" %3d    ", alt->depth);
	else std::printf(" %3d@%2d%%", alt->depth, alt->percent);
	std::printf("%3d   ", alt->n_moves);
	std::printf(" %s    %+3d  ", move_to_string(played, mover, text), played_score);
	if (alt->n_moves != 0) {
		std::printf("%s", played_score > alt->score ? " > " : played_score == alt->score ? " = " : " < ");
		std::printf("  %+3d     %s ", alt->score, move_to_string(alt->move, mover, text));
		if (played_score < alt->score) {
			// When the search was not at full depth the verdict is a disagreement, called strong
			// beyond 4 discs.
			if (alt->depth != empties) std::printf("<- Vexo disagrees%s", alt->score - played_score > 4 ? " strongly" : "");
			else std::printf(alt->percent == 100 ? "<- Mistake" : "<- Possible mistake");
		}
	}
	std::putchar('\n');
	std::fflush(stdout);
}

void text_ui_analyze(Play* play, int n)
{
	play_stop_pondering(play);
	std::printf("\n              N     played        alternative\n");
	std::printf("ply  level   alt. move  score     score   move\n");
	std::printf("---+-------+-----+-----------+--+---------------\n");
	Search* search = &play->search;
	search_wipe_tables(search);
	Board board = play->board;
	int player = play->player;
	// Searches the current position with nothing left out; its score seeds s for the last move.
	Alternative alt = {NOMOVE, 0, 0, 100, 0};
	search_alternative(search, &board, player, NOMOVE, &alt);
	int s = alt.score;
	AnalysisStats stats[2] = {};
	for (int k = play->i_game - 1, analysed = 0; k >= 0 && analysed < n; --k) {
		Move* move = &play->game[k];
		// The mover's score for the played move is the negation of the score after it.
		const int played = -s;
		move->score = played;
		// Undoes the move: the mover's discs lose the flipped discs and the placed square, the
		// other side gets the flipped discs back, and the two sides swap roles.
		const u64 undone = board.opponent ^ (move->flipped | x_to_bit[move->x]);
		board.opponent = board.player ^ move->flipped;
		board.player = undone;
		player = !player;
		// A pass does not count toward n.
		if (move->x == PASS) { // no alternative to a forced pass
			s = played;
			continue;
		}
		++analysed;
		search_alternative(search, &board, player, move->x, &alt);
		const int empties = board_count_empties(&board);
		print_line(empties, player, move->x, played, &alt);
		s = played;
		if (alt.n_moves > 0) {
			AnalysisStats& st = stats[player];
			const int loss = alt.score > played ? alt.score - played : 0;
			if (alt.depth == empties && alt.percent == 100) {
				++st.solved;
				if (loss) ++st.errors, st.error_discs += loss;
			} else {
				++st.checked;
				if (loss) ++st.rejections, st.rejection_discs += loss;
			}
			// When the alternative is better, it becomes this position's value for the previous
			// move: played -2, alternative +4 gives a loss of 6, s = 4, and the previous move
			// scores -4.
			if (loss) s = alt.score;
		}
		// A user stop ends the walk; the tallies so far are still printed.
		if (search->stop == STOP_USER) break;
	}
	std::printf("\n      | rejections : discs | errors    : discs | error rate |\n");
	for (int c = BLACK; c <= WHITE; ++c) {
		const AnalysisStats& st = stats[c];
		std::printf("%s | %3d / %3d  :  %+4d | %3d / %3d :  %+4d |      %5.3f |\n", c == BLACK ? "Black" : "White", st.rejections,
		            st.checked, st.rejection_discs, st.errors, st.solved, st.error_discs,
		            st.solved ? static_cast<double>(st.error_discs) / st.solved : 0.0);
	}
}
