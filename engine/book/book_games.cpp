/*
 * Adds game collections to the book, checks games against it, and extracts problems and games from
 * it. The shared replay helper turns a game into the boards it passes through from the standard
 * start, with explicit passes, plus the moves played from them. book_add_games inserts those
 * boards deepest first, and book_check_games looks up each board and move pair once.
 * book_extract_problems scans the book's records, and book_extract_games walks the book's
 * best-score lines from two fixed openings into a game base.
 */
#include "engine/book/book_games.h"

#include "engine/book/book_build.h"
#include "engine/book/book_file.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/game_base.h"
#include "engine/records/move_hash.h"
#include "engine/search/search.h"

#include <vector>

namespace {

// The positions of a game from the standard start up to `last_ply`, with
// the implicit passes; the moves played from each in `moves`.
bool replay(const Game* game, int last_ply, std::vector<Board>* boards, std::vector<int>* moves)
{
	Board start;
	board_init(&start);
	// Only games from the standard start with Black to move are replayed; any other returns false
	// and the callers skip that game.
	if (!board_equal(&game->initial_board, &start) || game->player != BLACK) return false;
	boards->assign(1, start);
	moves->clear();
	// Stops at 60 plies, at `last_ply`, or at the first entry that is not a board square (64 or
	// above), which ends the recorded moves.
	for (int ply = 0; ply < 60 && ply < last_ply && game->move[ply] < 64; ++ply) {
		Board b = boards->back();
		// The pass is added before the game move so the two vectors stay paired: `moves[k]` is
		// played from `boards[k]`, and `boards` always holds one more entry than `moves`.
		if (board_must_pass(&b)) {
			moves->push_back(PASS);
			board_pass(&b);
			boards->push_back(b);
		}
		// An illegal move ends the replay but still returns true, so callers use the boards before
		// it.
		if (!board_apply_game_move(&b, game->move[ply])) {
			report_warning("illegal move in game\n");
			break;
		}
		moves->push_back(game->move[ply]);
		boards->push_back(b);
	}
	return true;
}

} // namespace

void book_add_games(Book* book, const GameBase* games)
{
	// Resets the stop request so this run starts; `stop` is then checked between games and between
	// boards.
	book->stop = false;
	book_clear_marks(book);
	ui_printf("Adding %d games to book...\n", games->n_games);
	long long shown = 0, saved = real_clock();
	int n = 0;
	std::vector<Board> boards;
	std::vector<int> moves;
	for (int i = 0; i < games->n_games && !book->stop; ++i) {
		// With the default `n_empties` of 24, this replays the first 36 game moves; inserted
		// passes do not count against that limit.
		if (!replay(&games->game[i], 60 - book->options.n_empties, &boards, &moves)) continue;
		const int before = book->stats.n_nodes + book->stats.n_links;
		// Inserts from the deepest board back toward the start and never inserts `boards[0]`, the
		// start position; a game with no moves inserts nothing.
		for (size_t k = boards.size() - 1; k >= 1 && !book->stop; --k) book_insert_board(book, &boards[k]);
		++n;
		// The periodic save happens only when this game added positions or links.
		if (book->stats.n_nodes + book->stats.n_links > before) book_save_hourly(book, ".gam", &saved);
		// The progress line is redrawn at most once every 1000 `real_clock` units.
		if (real_clock() - shown >= 1000) {
			ui_printf("Adding games...%d/%d done: %d positions, %d links\r", i + 1, games->n_games, book->stats.n_nodes,
			          book->stats.n_links);
			shown = real_clock();
		}
		if (book->search->options.verbosity > 0) ui_printf("\n");
	}
	// `n` counts replayed games, so skipped games are left out of the totals.
	ui_printf("Adding games...%d/%d done: %d positions, %d links\n", n, games->n_games, book->stats.n_nodes, book->stats.n_links);
	ui_printf("%d games added to book\n", n);
	book_save(book, book_side_file(book, ".gam").c_str());
}

void book_check_games(Book* book, const char* file)
{
	GameBase games;
	base_init(&games);
	base_load(&games, file);
	ui_printf("Checking %d games to book...\n", games.n_games);
	MoveHash seen;
	// `seen` holds every board and move pair met so far, so a pair shared by many games is scored
	// once.
	movehash_init(&seen, 16);
	unsigned long long missing = 0, good = 0, bad = 0;
	std::vector<Board> boards;
	std::vector<int> moves;
	for (int i = 0; i < games.n_games; ++i) {
		if (!replay(&games.game[i], 60 - book->options.n_empties, &boards, &moves)) continue;
		for (size_t k = 0; k < moves.size(); ++k) {
			// A pair already seen in an earlier game or ply is skipped.
			if (!movehash_append(&seen, &boards[k], moves[k])) continue;
			MoveList list;
			if (!book_lookup_moves(book, &boards[k], &list)) {
				++missing;
				continue;
			}
			// The list is ordered best first, so its head holds the best book score. For example,
			// with a best of +4, a played move scoring +2 counts as bad and one scoring +4 as
			// good; a played move not in the list counts as neither.
			const Move* best = list.move[0].next;
			for (const Move* m = best; m; m = m->next)
				if (m->x == moves[k]) ++(m->score < best->score ? bad : good);
		}
	}
	// The bad share is taken over good plus bad only, and is 0 when neither occurred.
	ui_printf("Positions : %llu missing, %llu good, %llu bad (%.2f%% bad)\n", missing, good, bad,
	          bad + good ? bad * 100.0 / static_cast<double>(bad + good) : 0.0);
	movehash_delete(&seen);
	base_free(&games);
}

void book_extract_problems(Book* book, int n_empties, int n)
{
	ui_printf("Extracting %d positions at %d ...\n", n, n_empties);
	// The side to move follows parity: an even count, such as 20, means Black.
	const int colour = n_empties % 2 == 0 ? BLACK : WHITE;
	int printed = 0;
	book_for_each(book, [&](const Position& p) {
		if (printed >= n || board_count_empties(&p.board) != n_empties) return;
		MoveList list;
		position_get_moves(&p, &p.board, &list);
		const Move* first = list.move[0].next;
		const Move* second = first ? first->next : nullptr;
		// Keeps only positions with at least two moves where the best strictly beats the second,
		// so the printed best move is unique.
		if (second == nullptr || second->score >= first->score) return;
		char board[80], a[4], b[4];
		board_to_string(&p.board, colour, board);
		ui_printf("%s %% bm %s:%+2d; ba %s:%+2d;\n", board, move_to_string(first->x, colour, a), first->score,
		          move_to_string(second->x, colour, b), second->score);
		++printed;
	});
}

namespace {

// Depth-first walk over best-score moves. The single `game` is shared by all branches: each move
// is set before the recursion and reset after it. A line ends, and the game is appended, once the
// board is outside the book or 60 plies are reached.
void extract_from(Book* book, Board board, Game* game, int ply, GameBase* out)
{
	MoveList list;
	if (ply >= 60 || !book_lookup_moves(book, &board, &list)) {
		base_append(out, game);
		if (out->n_games % 1000 == 0) ui_printf("extracting %d games\r", out->n_games);
		return;
	}
	const Position* p = book_find_position(book, &board);
	for (const Move* m = list.move[0].next; m; m = m->next) {
		// Only moves equal to the record's best score are followed. `p` is not null here, because
		// the lookup just succeeded.
		if (m->score != p->score.value) continue;
		const Board next = book_board_after(&board, m->x);
		if (m->x == PASS) extract_from(book, next, game, ply, out); // passes are not recorded
		else {
			game_set_move(game, ply, m->x);
			extract_from(book, next, game, ply + 1, out);
			// Clears the ply again so sibling branches and shorter games do not keep this move.
			game_set_move(game, ply, NOMOVE);
		}
	}
}

} // namespace

void book_extract_games(Book* book, const char* file)
{
	GameBase out;
	base_init(&out);
	for (const char* opening : {"f5d6c4", "f5f6e6f4"}) {
		Game game;
		game_init(&game);
		Board board;
		board_init(&board);
		int ply = 0;
		for (const char* s = opening; *s; s += 2, ++ply) {
			// Two-character coordinates map to squares column-first; for example, "f5" gives 5 +
			// 8*4 = 37.
			const int x = (s[0] - 'a') + 8 * (s[1] - '1');
			game_set_move(&game, ply, x);
			board_apply_game_move(&board, x);
		}
		extract_from(book, board, &game, ply, &out);
	}
	ui_printf("%d games extracted   \n", out.n_games);
	base_save(&out, file);
	base_free(&out);
}
