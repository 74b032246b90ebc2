// The engine's own moves: forced line, ponder hit or a new search; hints;
// and the background thread that ponders or analyses.
#include "engine/control/play.h"

#include "engine/book/book_play.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/ui_type.h"
#include "engine/control/util.h"
#include "engine/search/root.h"

#include <chrono>
#include <cstring>

static void result_copy(Result* dst, Result* src)
{
	spin_lock(&src->lock);
	dst->depth = src->depth;
	dst->selectivity = src->selectivity;
	dst->move = src->move;
	dst->score = src->score;
	std::memcpy(dst->bound, src->bound, sizeof src->bound);
	dst->pv = src->pv;
	dst->time = src->time;
	dst->n_nodes = src->n_nodes;
	dst->book_move = src->book_move;
	dst->n_moves = src->n_moves;
	dst->n_moves_left = src->n_moves_left;
	spin_unlock(&src->lock);
}

// Flushed: a program reading the pipe sees the search start at once. A
// protocol that reports through its observer alone has no table.
static void print_table_top(const Search* search)
{
	if (search->options.header == nullptr) return;
	std::printf("%s\n%s\n", search->options.header, search->options.separator);
	std::fflush(stdout);
}

static void print_table_bottom(const Search* search)
{
	if (search->options.separator == nullptr) return;
	std::printf("%s\n", search->options.separator);
	std::fflush(stdout);
}

// A book move's row of the search table: its score, then its line.
static void book_print_variation(int score, const Line* pv)
{
	std::printf("book    %+02d                                          ", score);
	line_print(pv, options.width - 54, " ", stdout);
	std::putchar('\n');
}

// The search's budget: option `time` per move, or the mover's clock for
// the rest of the game.
static long long play_set_budget(Play* play)
{
	Search* search = &play->search;
	const bool per_move = options.play_type == PLAY_TIME_PER_MOVE;
	const long long T = per_move ? options.time : play->time[play->player].left;
	search->options.time = T;
	search->options.time_per_move = per_move;
	return T;
}

// The forced line's next move, mapped onto the board by the symmetry that
// makes the line's position this one.
static bool force_move(Play* play, Move* move)
{
	const PlayForce* force = &play->force;
	if (force->i >= force->n) return false;
	const Board* line = &force->board[force->i];
	int s = 0;
	if (!board_equal(line, &play->board)) {
		Board unique;
		board_unique(&play->board, &unique);
		if (!board_equal(&unique, &force->unique[force->i])) return false;
		for (s = 1; s < 8; ++s) {
			Board b;
			board_symmetry(line, s, &b);
			if (board_equal(&b, &play->board)) break;
		}
		if (s == 8) return false;
	}
	play_get_move(play, symmetry_square(force->move[force->i].x, s), move);
	return true;
}

// A ponder hit keeps the running search and gives it the real budget,
// counting the time already spent pondering.
static void ponder_hit(Play* play)
{
	Search* search = &play->search;
	play->state = PLAY_THINKING;
	search->options.verbosity = options.verbose;
	if (search->options.verbosity >= 1) {
		if (options.info) std::fprintf(stderr, "\n[switch from pondering to thinking (id.%d)]\n", search->id);
		print_table_top(search);
	}
	play_set_budget(play);
	search_time_init(search, search_elapsed(search));
	if (search->observer) search->observer(search->result);
	play->ponder.thread.join();
	play->ponder.launched = false;
	if (search->observer) search->observer(search->result);
	result_copy(&play->result, search->result);
	play->state = PLAY_IDLE;
	if (search->options.verbosity >= 1) {
		print_table_bottom(search);
		if (options.info) std::fprintf(stderr, "[stop thinking (id.%d)]\n", search->id);
	}
}

static void prepare_search(Play* play)
{
	Search* search = &play->search;
	search->options.verbosity = options.verbose;
	search_set_board(search, &play->board, play->player);
	search_set_level(search, options.level, search->n_empties);
}

static void think(Play* play)
{
	Search* search = &play->search;
	play_stop_pondering(play);
	play->state = PLAY_THINKING;
	search->options.verbosity = options.verbose;
	if (search->options.verbosity >= 1) {
		if (options.info) std::fprintf(stderr, "\n[start thinking (id.%d)]\n", search->id);
		print_table_top(search);
	}
	prepare_search(play);
	play_set_budget(play);
	search_go(search);
	result_copy(&play->result, search->result);
	play->state = PLAY_IDLE;
	if (search->options.verbosity >= 1) {
		print_table_bottom(search);
		if (options.info) std::fprintf(stderr, "[stop thinking] (id.%d)]\n", search->id);
	}
}

// The book's move when the book holds the position: no search at all.
static bool book_move(Play* play, long long t0, Move* move)
{
	if (!options.book_usage || play->book == nullptr) return false;
	*move = book_choose_move(play->book, &play->board, options.book_randomness);
	if (move->x == NOMOVE) return false;
	play_stop_pondering(play);
	Result* r = &play->result;
	r->depth = r->selectivity = 0;
	r->score = move->score;
	r->book_move = true;
	r->time = real_clock() - t0;
	r->n_nodes = 0;
	r->move = move->x;
	line_init(&r->pv, play->player);
	book_main_line(play->book, &play->board, move->x, &r->pv);
	if (options.verbose >= 1) {
		if (options.info) {
			std::fputs("\n[book move]\n", stderr);
			book_print_lines(play->book, &play->board);
			std::fputs("\n\n", stderr);
		}
		if (play->type == UI_XBOARD) {
			if (play->search.observer) play->search.observer(r);
		} else {
			print_table_top(&play->search);
			book_print_variation(r->score, &r->pv);
			print_table_bottom(&play->search);
		}
	}
	return true;
}

void play_go(Play* play, bool update)
{
	if (play_is_game_over(play)) return;
	const long long t0 = real_clock(), c0 = cpu_clock();
	Move move;
	// A pass is no choice: nothing to search.
	const bool must_pass = board_must_pass(&play->board);
	if (must_pass) play_get_move(play, PASS, &move);
	if (must_pass || force_move(play, &move)) {
		play_stop_pondering(play);
		Result* r = &play->result;
		r->depth = r->selectivity = r->score = 0;
		r->book_move = false;
		r->time = real_clock() - t0;
		r->n_nodes = 0;
		r->move = move.x;
		line_init(&r->pv, play->player);
		line_push(&r->pv, move.x);
		if (options.verbose >= 1 && options.info) {
			char text[4];
			std::fprintf(stderr, "\n[Forced move %s]\n\n", move_to_string(move.x, play->player, text));
		}
	} else if (book_move(play, t0, &move)) {
	} else {
		if (play->state == PLAY_PONDERING && board_equal(&play->ponder.board, &play->board)) ponder_hit(play);
		else think(play);
		const int x = play->result.move;
		play_get_move(play, x, &move);
		if (x != PASS && move.flipped == 0) {
			char text[8];
			FATAL_ERROR("play", "bad move found: %s\n", move_to_string(x, play->player, text));
		}
	}
	const long long elapsed = real_clock() - t0 + 1;
	if (options.info) std::fprintf(stderr, "[cpu usage: %.2f%%]\n", 100.0 * static_cast<double>(cpu_clock() - c0 + 1) / static_cast<double>(elapsed));
	if (options.play_type != PLAY_TIME_PER_MOVE) play->time[play->player].left -= elapsed;
	if (update) play_update(play, &move);
}

// The book's moves come first, best first, each taken out of the moves
// left to search; returns how many were given.
static int play_book_hints(Play* play, int m)
{
	MoveList book_moves;
	if (!options.book_usage || play->book == nullptr || !book_lookup_moves(play->book, &play->board, &book_moves)) return 0;
	int given = 0;
	for (const Move* b = book_moves.move[0].next; b && given < m; b = b->next, ++given) {
		Line pv;
		line_init(&pv, play->player);
		book_main_line(play->book, &play->board, b->x, &pv);
		movelist_exclude(&play->search.movelist, b->x);
		if (play->type == UI_NBOARD) {
			std::printf("book ");
			line_print(&pv, 10, "", stdout);
			std::printf(" %d %llu %d\n", b->score, book_child_lines(play->book, &play->board, b), play->book->options.level);
		} else {
			book_print_variation(b->score, &pv);
		}
	}
	std::fflush(stdout);
	return given;
}

void play_hint(Play* play, int n)
{
	if (play_is_game_over(play)) return;
	Search* search = &play->search;
	play_stop_pondering(play);
	play->state = PLAY_THINKING;
	search->options.verbosity = options.verbose;
	if (search->options.verbosity >= 1) {
		if (options.info) std::fputs("\n[start thinking]\n", stderr);
		print_table_top(search);
	}
	prepare_search(play);
	int m = n < search->movelist.n_moves ? n : search->movelist.n_moves;
	m -= play_book_hints(play, m);
	if (options.info) std::fprintf(stderr, "<hint %d moves>\n", m);
	for (; m > 0; --m) {
		play_set_budget(play);
		search->options.multipv_depth = m > 1 ? 60 : 10;
		search_go(search);
		search->options.multipv_depth = 10;
		if (search->options.verbosity == 0 && search->observer) search->observer(search->result);
		if (search->stop != STOP_DONE) break;
		movelist_exclude(&search->movelist, search->result->move);
	}
	if (search->options.verbosity >= 1) {
		if (options.info) std::fputs("\n[stop thinking]\n", stderr);
		print_table_bottom(search);
	}
}

// The ponder thread: the position and its ponder board were chosen before
// it started, so it only searches.
static void ponder_run(Play* play)
{
	std::lock_guard<std::mutex> hold(play->ponder.lock);
	Search* search = &play->search;
	const int state = play->state;
	if (state != PLAY_PONDERING && state != PLAY_ANALYSING) return;
	search_go(search);
	if (options.info) {
		if (state == PLAY_PONDERING) {
			// The expected move is the mover's, the side before the search's:
			// the protocol may have moved on since.
			char text[4];
			if (play->ponder.move == NOMOVE) std::printf("[ponder (without move) id.%d: ", search->id);
			else std::printf("[ponder after %s id.%d: ", move_to_string(play->ponder.move, !search->player, text), search->id);
			result_print_line(search->result, stdout);
			std::printf("]\n");
		}
		std::fputs("[ponderation finished]\n", stderr);
	}
	int expected = state;
	play->state.compare_exchange_strong(expected, PLAY_IDLE);
	search->options.keep_date = false;
}

// Sets the search on the position to think about while the opponent does:
// the position after the expected reply when the tables know one.
static void ponder_prepare(Play* play, bool analysing)
{
	Search* search = &play->search;
	search->options.time = OPTIONS_TIME_MAX;
	search->options.time_per_move = false;
	search->options.keep_date = !analysing && search->pv_table.date != 0;
	search->options.verbosity = play->ponder.verbose ? options.verbose : 0;
	const int x = analysing ? NOMOVE : search_hash_move(search, &play->board);
	Move move;
	play_get_move(play, x, &move);
	if (x != PASS && move.flipped == 0) {
		play->ponder.move = NOMOVE;
		play->ponder.board = play->board;
		search_set_board(search, &play->board, play->player);
		const int e = search->n_empties;
		const Level& l = level_table[options.level][e > 0 ? e - 1 : 0];
		search->options.depth = e < l.depth + 1 ? e : l.depth + 1;
		search->options.selectivity = l.selectivity;
		return;
	}
	play->ponder.move = x;
	play->ponder.board = play->board;
	board_play(&play->ponder.board, &move);
	search_set_board(search, &play->ponder.board, !play->player);
	search_set_level(search, options.level, search->n_empties);
}

static void ponder_launch(Play* play, PlayState state)
{
	play->ponder.board = {0, 0};
	ponder_prepare(play, state == PLAY_ANALYSING);
	play->state = state;
	play->ponder.thread = std::thread(ponder_run, play);
	play->ponder.launched = true;
}

void play_ponder(Play* play)
{
	if (play_is_game_over(play) || !options.ponder || play->state != PLAY_IDLE) return;
	if (options.info) std::fputs("\n[start ponderation]\n", stderr);
	ponder_launch(play, PLAY_PONDERING);
}

void play_analyze_start(Play* play)
{
	play_stop_pondering(play);
	play_analyze_stop(play);
	if (play_is_game_over(play) || play->state != PLAY_IDLE) return;
	search_wipe_tables(&play->search);
	ponder_launch(play, PLAY_ANALYSING);
}

// A thread running the other kind of work is left alone.
static void stop_thread(Play* play, PlayState state, PlayState other)
{
	while (play->state == state) {
		if (options.info) std::fputs("[stop pondering]\n", stderr);
		search_request_stop(&play->search, STOP_PONDER);
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	if (play->ponder.launched && play->state != other) {
		if (options.info) std::fputs("[joining thread]\n", stderr);
		play->ponder.thread.join();
		play->ponder.launched = false;
		if (options.info) std::fputs("[thread joined]\n", stderr);
	}
}

void play_stop_pondering(Play* play)
{
	stop_thread(play, PLAY_PONDERING, PLAY_ANALYSING);
}

void play_analyze_stop(Play* play)
{
	stop_thread(play, PLAY_ANALYSING, PLAY_PONDERING);
}
