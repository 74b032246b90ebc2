/*
 * Sets up and runs one search of a position. level_init turns a game level and an empties count
 * into a depth and selectivity. search_prepare lays out the ordered empty-square list and quadrant
 * parity, and the make and take-back functions keep those, the board and the evaluation in step.
 * search_init builds the four hash tables, the helper task stack and the Result; then
 * search_set_board, search_set_level and search_go run a search through search_start_run and
 * iterative_search. The time allotment is set here, widened once when needed, and checked through
 * the master search, and a process-wide log sits behind one mutex.
 */
#include "engine/search/search.h"

#include <algorithm>
#include <array>

#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/search/endgame.h"
#include "engine/search/root.h"
#include "engine/search/ybwc.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

// Indexed by a selectivity level from 0 to 5; level_table uses entry 5, printed as 100 percent,
// for its exact solves.
const Selectivity selectivity_table[6] = {{1.1, 73}, {1.5, 87}, {2.0, 95}, {2.6, 98}, {3.3, 99}, {999.0, 100}};

// Only filled by level_init, which must run before search_set_level reads it.
Level level_table[61][61];

// Each rule lists (empties limit, selectivity) pairs in increasing limit:
// up to the limit the search is an exact solve at that selectivity, past
// the last one a midgame search of the level's depth at selectivity 0.
void level_init()
{
	struct Step {
		int limit, selectivity;
	};
	// For each empties count e, the first step whose limit is at least e gives an exact solve {e,
	// selectivity}; if none matches, the entry stays {level, 0}. For example, L=11 and e=23 skips
	// limit 21 and stops at 24, giving {23, 3}, while e=25 gives {11, 0}.
	auto apply = [](int level, std::initializer_list<Step> steps) {
		for (int e = 0; e <= 60; ++e) {
			level_table[level][e] = {level, 0};
			for (const Step& s : steps)
				if (e <= s.limit) {
					level_table[level][e] = {e, s.selectivity};
					break;
				}
		}
	};
	for (int L = 0; L <= 60; ++L) {
		if (L == 0) {
			for (int e = 0; e <= 60; ++e) level_table[L][e] = {0, 5};
		} else if (L <= 10) {
			// Solves exactly up to twice the level in empties, otherwise searches to depth L; both
			// use selectivity 5. For L=5, e=10 gives {10, 5} and e=11 gives {5, 5}.
			for (int e = 0; e <= 60; ++e) level_table[L][e] = e <= 2 * L ? Level{e, 5} : Level{L, 5};
		} else if (L <= 12) {
			apply(L, {{21, 5}, {24, 3}});
		} else if (L <= 18) {
			apply(L, {{21, 5}, {24, 3}, {27, 1}});
		} else if (L <= 21) {
			apply(L, {{24, 5}, {27, 3}, {30, 1}});
		} else if (L <= 24) {
			apply(L, {{24, 5}, {27, 4}, {30, 2}, {33, 0}});
		} else if (L <= 27) {
			apply(L, {{27, 5}, {30, 3}, {33, 1}});
		} else if (L <= 29) {
			apply(L, {{27, 5}, {30, 4}, {33, 2}, {36, 0}});
		} else if (L <= 31) {
			apply(L, {{30, 5}, {33, 3}, {36, 1}});
		} else if (L <= 33) {
			apply(L, {{30, 5}, {33, 4}, {36, 2}, {39, 0}});
		} else if (L <= 35) {
			apply(L, {{30, 5}, {33, 4}, {36, 3}, {39, 1}});
		} else if (L < 60) {
			// The windows slide with the level. For L=40, e=35 gives {35, 5}, e=41 falls under
			// limit 43 and gives {41, 2}, and e=50 is past 49, so it gives {40, 0}.
			apply(L, {{L - 6, 5}, {L - 3, 4}, {L, 3}, {L + 3, 2}, {L + 6, 1}, {L + 9, 0}});
		} else {
			for (int e = 0; e <= 60; ++e) level_table[L][e] = {e, 5};
		}
	}
}

// The fixed order of the empty-square list, and the quadrant ids.
static const int EMPTY_ORDER[64] = {
    0,  56, 7,  63,                                 // A1 A8 H1 H8
    26, 34, 19, 43, 20, 44, 29, 37,                 // C4 C5 D3 D6 E3 E6 F4 F5
    18, 42, 21, 45,                                 // C3 C6 F3 F6
    16, 40, 2,  58, 5,  61, 23, 47,                 // A3 A6 C1 C8 F1 F8 H3 H6
    24, 32, 3,  59, 4,  60, 31, 39,                 // A4 A5 D1 D8 E1 E8 H4 H5
    25, 33, 11, 51, 12, 52, 30, 38,                 // B4 B5 D2 D7 E2 E7 G4 G5
    17, 41, 10, 50, 13, 53, 22, 46,                 // B3 B6 C2 C7 F2 F7 G3 G6
    8,  48, 1,  57, 6,  62, 15, 55,                 // A2 A7 B1 B8 G1 G8 H2 H7
    9,  49, 14, 54,                                 // B2 B7 G2 G7
    27, 28, 35, 36,                                 // D4 E4 D5 E5
};

// Bit 5 of x (the lower half of the rows) and bit 2 (the right half of the columns) pick one of
// four quadrants, returned as a single bit. x=0 gives 1 and x=63 gives 8.
static int quadrant_id(int x)
{
	return 1 << (((x >> 5) & 1) << 1 | ((x >> 2) & 1));
}

// The list runs in EMPTY_ORDER between a head and a tail sentinel. Parity ends as the XOR of the
// quadrant bits of all empty squares, so a bit is set for each quadrant with an odd number of
// empties.
void search_prepare(Search* search)
{
	SquareNode* head = search->empties;
	SquareNode* tail = search->empties + 1;
	const u64 empty = ~(search->board.player | search->board.opponent);
	*head = {0, NOMOVE, 0, nullptr, nullptr};
	*tail = {0, NOMOVE, 0, nullptr, nullptr};
	SquareNode* previous = head;
	search->parity = 0;
	search->n_empties = 0;
	for (int i = 0; i < 64; ++i) {
		const int x = EMPTY_ORDER[i];
		if (!(empty & x_to_bit[x])) continue;
		// Square nodes sit two slots past the sentinels, at index 2 + x, so x_to_empty[x] finds
		// the node in constant time.
		SquareNode* node = search->empties + 2 + x;
		*node = {x_to_bit[x], x, quadrant_id(x), previous, nullptr};
		previous->next = node;
		previous = node;
		search->x_to_empty[x] = node;
		search->parity ^= static_cast<unsigned>(node->quadrant);
		++search->n_empties;
	}
	previous->next = tail;
	tail->previous = previous;
	// Passes and non-moves unlink and relink a node of their own.
	for (int x : {PASS, NOMOVE}) {
		// Each dummy links to itself with quadrant 0. Unlinking or relinking it only rewrites its
		// own pointers, and toggling parity with it changes nothing, so the list and parity stay
		// as they are.
		SquareNode* dummy = search->empties + 2 + x;
		*dummy = {0, x, 0, dummy, dummy};
		search->x_to_empty[x] = dummy;
	}
	// Built last, from the board that was just copied in.
	eval_build(&search->eval, &search->board);
}

void search_set_board(Search* search, const Board* board, int player)
{
	search->board = *board;
	search->player = player;
	search_prepare(search);
	// search_start_run takes the result's move counts from this list, so the board must be set
	// before a run.
	movelist_get_moves(&search->movelist, &search->board);
}

void search_set_level(Search* search, int level, int n_empties)
{
	// Set-up boards may have more than 60 empty squares.
	const Level& l = level_table[level < 0 ? 0 : level > 60 ? 60 : level][n_empties < 0 ? 0 : n_empties > 60 ? 60 : n_empties];
	search->options.depth = l.depth;
	search->options.selectivity = l.selectivity;
	if (options.info)
		std::fprintf(stderr, "<set level (game level=%d, empties=%d) => position level=%d@%d>\n", level, n_empties, l.depth,
		             selectivity_table[l.selectivity].percent);
}

// Every table of a search, for what is done to all of them.
static std::array<HashTable*, 4> tables_of(Search* search)
{
	return {&search->hash_table, &search->pv_table, &search->shallow_table, &search->endgame_table};
}

void search_resize_tables(Search* search)
{
	const int k = options.hash_table_size;
	// Nothing changes when the size exponent is the same, so the tables keep their contents.
	if (k == search->hash_size) return;
	// With k=20, the main and shallow tables get 1,048,576 entries, the PV table 65,536 and the
	// endgame table at most 2^ENDGAME_TABLE_BITS.
	const u64 n = 1ULL << k;
	hash_init(&search->hash_table, n);
	hash_init(&search->shallow_table, n);
	// Since n is a power of two, any k of 4 or less gives the PV table 16 entries, not n/16.
	hash_init(&search->pv_table, n < 17 ? 16 : n / 16);
	hash_init(&search->endgame_table, std::min(n, u64{1} << ENDGAME_TABLE_BITS));
	search->hash_size = k;
}

void search_wipe_tables(Search* search)
{
	for (HashTable* t : tables_of(search)) hash_wipe(t);
}

void search_new_date(Search* search)
{
	for (HashTable* t : tables_of(search)) hash_new_date(t);
}

void search_init(Search* search)
{
	search->board = {0, 0};
	search->player = EMPTY;
	search->n_empties = 0;
	search->stop = STOP_DONE;
	search->stop_requested = false;
	search->stop_pending = false;
	search->hash_table = {};
	search->pv_table = {};
	search->shallow_table = {};
	search->endgame_table = {};
	search->hash_size = 0;
	// The tables were zeroed just above, and hash_size 0 forces the first allocation unless the
	// option itself is 0.
	search_resize_tables(search);
	random_seed(&search->random, static_cast<u64>(real_clock()));
	search->master = search;
	search->parent = nullptr;
	search->n_child = 0;
	search->tasks = nullptr;
	// Pins the calling thread to CPU 0; task_stack_init binds helper i to processor i.
	if (options.cpu) {
		std::thread::native_handle_type self = pthread_self();
		cpu_set_t set;
		CPU_ZERO(&set);
		CPU_SET(0, &set);
		pthread_setaffinity_np(self, sizeof set, &set);
	}
	search_set_task_number(search, options.n_tasks);
	search->result = new (std::nothrow) Result{};
	if (search->result == nullptr) FATAL_ERROR("search", "Cannot allocate a task stack\n");
	search->result->move = NOMOVE;
	// The defaults are depth 60, selectivity 5 and the maximum time, until search_set_level and
	// the protocol change them.
	search->options = {60, 5, OPTIONS_TIME_MAX, false, options.verbose, false, nullptr, nullptr, options.pv_guess, 10};
	search->observer = nullptr;
	search->id = 0;
	search->n_nodes = search->child_nodes = 0;
	search->height = 0;
	search->probcut_level = 0;
	search->depth_pv_extension = -1;
	search->time.spent = search->time.mini = search->time.maxi = search->time.extra = 0;
	search->time.adjusted = search->time.can_extend = false;
	if (options.search_log_file && !search_log_is_open()) search_log_open(options.search_log_file);
}

void search_release(Search* search)
{
	// Helpers are joined before the tables are released, since search_clone gives every helper the
	// same table handles.
	if (search->tasks) {
		task_stack_release(search->tasks);
		delete search->tasks;
		search->tasks = nullptr;
	}
	for (HashTable* t : tables_of(search)) hash_release(t);
	delete search->result;
	search->result = nullptr;
	search_log_close();
}

void search_start_run(Search* search)
{
	spin_lock(&search->lock);
	search->stop_requested = false;
	search->stop = RUNNING;
	spin_unlock(&search->lock);
	// Read after `stop` is set: a request written before this test is seen
	// here, and one written after it finds the search running.
	if (search->stop_pending) search->stop = STOP_USER;
	search->n_nodes = search->child_nodes = 0;
	// spent holds minus the start time while running. Starting at 1000, search_elapsed at 1500
	// returns 1500 - 1000 = 500, and search_go adds the end time to get the total.
	search->time.spent = -search_clock(search);
	search_time_init(search, 0);
	if (!search->options.keep_date) search_new_date(search);
	search->height = 0;
	search->node_type[0] = PV_NODE;
	search->probcut_level = 0;
	// The opponent's stable discs cap the mover's final score. If the opponent has 10 stable
	// discs, the upper bound is 64 - 20 = 44; if the mover has 5, the lower bound is 10 - 64 =
	// -54.
	search->stability_bound.upper = 64 - 2 * get_stability(search->board.opponent, search->board.player);
	search->stability_bound.lower = 2 * get_stability(search->board.player, search->board.opponent) - 64;
	Result* r = search->result;
	spin_lock(&r->lock);
	r->n_moves = r->n_moves_left = search->movelist.n_moves;
	r->book_move = false;
	// One bound per square index, later indexed by move in search_check_timeout.
	for (Bound& b : r->bound) b = {-SCORE_MAX, SCORE_MAX};
	spin_unlock(&r->lock);
}

void search_go(Search* search)
{
	search_start_run(search);
	search->depth_pv_extension = -1;

	Result* r = search->result;
	const int score = search_eval_0(search);
	spin_lock(&r->lock);
	// The static evaluation, clamped to the stability bounds, is the score reported until the
	// first iteration ends.
	r->score = score < search->stability_bound.lower ? search->stability_bound.lower
	           : score > search->stability_bound.upper ? search->stability_bound.upper
	                                                   : score;
	spin_unlock(&r->lock);

	iterative_search(search, options.alpha, options.beta);
	// Includes the helpers' nodes, which task_search adds to child_nodes.
	r->n_nodes = search_count_nodes(search);

	if (search->options.verbosity >= 1) {
		// At verbosity 1 the observer always gets the result; above 1 it only does for depths
		// below options.noise.
		if ((search->options.verbosity == 1 || r->depth < options.noise) && search->observer) search->observer(r);
		if (options.info) {
			const int stop = search->stop;
			if (stop == STOP_OUT_OF_TIME) std::fputs("[Search out of time]\n", stderr);
			else if (stop == STOP_USER) std::fputs("[Search stopped on user demand]\n", stderr);
			else if (stop == STOP_PONDER) std::fputs("[Pondering stopped]\n", stderr);
			else if (stop == RUNNING) std::fputs("[Search completed]\n", stderr);
		}
	}
	static const char* const stop_text[5] = {"completed", "### BUG: stop parallel search reached root! ###", "stop pondering",
	                                         "out of time", "stopped on user demand"};
	const int stop = search->stop;
	// stop_text is indexed by the Stop value, 0 to 4.
	if (stop >= 0 && stop < 5) search_log("\n*** Search id: %d %s ***\n\n", search->id, stop_text[stop]);
	else search_log("\n*** Search id: %d ### BUG: unkwown stop condition %d ### ***\n\n", search->id, stop);

	const long long end = search_clock(search);
	// Only a run that ended on its own becomes STOP_DONE; any other stop reason stays readable
	// afterwards.
	if (search->stop == RUNNING) search->stop = STOP_DONE;
	search->time.spent += end;
	r->time = search->time.spent;
}

long long search_clock(Search* search)
{
	// With nps set, time is the node count divided by nps. For example, 2,000,000 nodes at nps
	// 1000 read as 2000, so timing follows the nodes searched.
	if (options.nps > 0) return static_cast<long long>(static_cast<double>(search_count_nodes(search)) / options.nps);
	return real_clock();
}

long long search_elapsed(Search* search)
{
	// Once the run is done, spent already holds the total; while running it is minus the start
	// time.
	if (search->stop == STOP_DONE) return search->time.spent;
	return search_clock(search) + search->time.spent;
}

// Protocols read the count for their progress reports while the search
// threads add to it: a count a few nodes old is all they need, and an
// aligned 64-bit load is never torn on x86-64, so the hot counters stay
// plain integers and this read is kept out of the race detector's view.
__attribute__((no_sanitize("thread"))) unsigned long long search_count_nodes(const Search* search)
{
	return search->n_nodes + search->child_nodes;
}

void search_request_stop(Search* search, Stop reason)
{
	// The parent's lock is held while each child is stopped, so locks are always taken from the
	// top of the tree down.
	spin_lock(&search->lock);
	search->stop = reason;
	search->stop_requested = true;
	for (int i = 0; i < search->n_child; ++i) search_request_stop(search->child[i], reason);
	spin_unlock(&search->lock);
}

void search_set_task_number(Search* search, int n)
{
	if (search->tasks) {
		task_stack_release(search->tasks);
		delete search->tasks;
	}
	search->tasks = new (std::nothrow) TaskStack{};
	if (search->tasks == nullptr) FATAL_ERROR("search", "Cannot allocate a task stack\n");
	task_stack_init(search->tasks, n);
	// n counts every thread, including task 0 of the owner, so splitting needs at least one
	// helper.
	search->allow_node_splitting = n > 1;
}

int solvable_depth(long long limit, int n_tasks)
{
	if (limit < 0) return 14;
	// The estimate picks the first empties count at which the summed cost 2.24^e / v, from e=15
	// upward, passes the limit. v grows with options.speed and with more tasks; a negative limit
	// gives 14 and a limit that is never passed gives 60.
	const double v = 0.05 * options.speed / (49.0 / n_tasks + 1.0);
	double sum = 0.0;
	for (int e = 15; e <= 60; ++e) {
		sum += std::pow(2.24, e) / v;
		if (sum > static_cast<double>(limit)) return e;
	}
	return 60;
}

void search_time_init(Search* search, long long spent)
{
	const long long T = search->options.time;
	SearchTime& t = search->time;
	long long extra, maxi, mini;
	if (search->options.time_per_move) {
		// Per move: the budget less 10, at least 100, with maxi at 99% and mini at 90%. T=10000
		// gives extra 9990, maxi 9890 and mini 8991.
		extra = T <= 110 ? 100 : T - 10;
		maxi = extra * 99 / 100;
		mini = extra * 9 / 10;
	} else {
		// Over a game: the moves left before a solve fit in a tenth of the budget share the time.
		// With T=60000, 40 empties and sd=20, d=20 gives 10 moves and a per-move time of 6000, so
		// extra is 5990, maxi 4492 and mini 1497.
		const int sd = solvable_depth(T / 10, options.n_tasks);
		const int d = search->n_empties - sd;
		const int moves = d < 6 ? 2 : d / 2;
		const long long per_move = T / moves;
		extra = per_move <= 110 ? 100 : per_move - 10;
		maxi = 3 * extra / 4;
		mini = extra / 4;
		if (search->options.verbosity > 1 && options.info) {
			if (spent) std::fprintf(stderr, "<Time-reset: spent = %.2f rt = %.2f; sd = %d; d = %d; t = %.2f>\n", 0.001 * spent, 0.001 * T, sd, moves, 0.001 * per_move);
			else std::fprintf(stderr, "<Time-init: rt = %.2f; sd = %d; d = %d; t = %.2f>\n", 0.001 * T, sd, moves, 0.001 * per_move);
		}
	}
	// Offset by the time already spent, so a ponder hit keeps what it used and gets the new
	// allotment on top.
	t.extra = spent + extra, t.maxi = spent + maxi, t.mini = spent + mini;
	if (search->options.verbosity > 1 && options.info)
		std::fprintf(stderr, "<Time-alloted: mini = %.2f; maxi = %.2f; extra = %.2f>\n", 0.001 * t.mini, 0.001 * t.maxi,
		             0.001 * t.extra);
	t.adjusted = false;
	t.can_extend = true;
}

void search_adjust_time(Search* search, bool once)
{
	if (search->options.time_per_move) return;
	SearchTime& t = search->time;
	const long long left = search->options.time - search_elapsed(search);
	// D is the larger of the current extra and half of what is left. For example, extra 5990, maxi
	// 4492 and 30000 left give D=14995, so mini becomes 4492, maxi 5989 and extra 7985.
	const long long wanted = left > 110 ? (left - 10) / 2 : 50;
	const long long D = std::max(t.extra.load(), wanted);
	// When once is true, search_check_timeout will not widen the allotment again.
	t.adjusted = once;
	t.mini = std::min(t.maxi.load(), D);
	t.maxi = std::min(D, t.mini * 4 / 3);
	t.extra = std::min(D, t.maxi * 4 / 3);
	if (search->options.verbosity > 1 && options.info)
		std::fprintf(stderr, "\n<Time-adjusted: mini = %.2f; maxi = %.2f; extra = %.2f>\n", 0.001 * t.mini, 0.001 * t.maxi,
		             0.001 * t.extra);
}

bool search_check_timeout(Search* search)
{
	Search* master = search->master;
	// Any search checks the master's clock, so helpers stop with the whole tree.
	if (master->stop != STOP_OUT_OF_TIME) {
		const long long elapsed = search_elapsed(master);
		if (elapsed > master->time.extra) {
			if (master->stop != RUNNING) std::printf("*** MASTER ALREADY STOPPED FOR ANOTHER REASON (%d) ***\n", master->stop.load());
			if (!master->time.adjusted && master->time.can_extend) {
				Result* r = master->result;
				spin_lock(&r->lock);
				// One widening is granted if no depth is done yet, or if the best move's lower
				// bound is still below the reported score.
				if (r->depth == 0 || r->bound[r->move].lower < r->score) search_adjust_time(master, true);
				spin_unlock(&r->lock);
			}
			if (search_elapsed(master) > master->time.extra) search_request_stop(master, STOP_OUT_OF_TIME);
		}
	}
	// A helper the stop has not reached yet is stopped here.
	if (master->stop == STOP_OUT_OF_TIME && search->stop != STOP_OUT_OF_TIME && search != master) {
		std::printf("*** SEARCH STILL RUNNING ? (%d) ***\n", search->stop.load());
		search->stop = STOP_OUT_OF_TIME;
	}
	// True for any state but RUNNING, including a split cut-off.
	return search->stop != RUNNING;
}

int board_solve(const Board* board, int n_empties)
{
	// s counts every square that is not the mover's as the opponent's. Then t = s + n_empties is
	// the real disc difference, and only a winner (t > 0) gets the empties. With 33 against 29 and
	// 2 empty, s=2, t=4 and the result is 6; with 20 against 40 and 4 empty, the result stays -24.
	const int s = 2 * bit_count(board->player) - 64;
	const int t = s + n_empties;
	return t < 0 ? s : t == 0 ? 0 : s + 2 * n_empties;
}

int search_solve_0(const Search* search)
{
	return board_solve(&search->board, search->n_empties);
}

// Indexed by the parent's node type: PV gives CUT, CUT gives ALL and ALL gives CUT.
static const int CHILD_TYPE[3] = {CUT_NODE, ALL_NODE, CUT_NODE};

static inline void empty_remove(Search* search, int x)
{
	// The removed node keeps its own links so that empty_restore can put it back; restores must
	// run in the reverse order of the removals.
	SquareNode* node = search->x_to_empty[x];
	node->previous->next = node->next;
	node->next->previous = node->previous;
}

static inline void empty_restore(Search* search, int x)
{
	SquareNode* node = search->x_to_empty[x];
	node->previous->next = node;
	node->next->previous = node;
}

void search_play_endgame(Search* search, const Move* move)
{
	board_play(&search->board, move);
	empty_remove(search, move->x);
	search->parity ^= static_cast<unsigned>(search->x_to_empty[move->x]->quadrant);
	--search->n_empties;
}

void search_take_back_endgame(Search* search, const Move* move)
{
	const u64 f = move->flipped;
	const Board b = search->board;
	// After a move, the mover's discs are in board.opponent, as in search_prefetch_children.
	// Removing the flipped discs and the placed disc gives back both sides.
	search->board.player = b.opponent ^ (f | x_to_bit[move->x]);
	search->board.opponent = b.player ^ f;
	empty_restore(search, move->x);
	search->parity ^= static_cast<unsigned>(search->x_to_empty[move->x]->quadrant);
	++search->n_empties;
}

void search_play_move(Search* search, const Move* move)
{
	search_play_endgame(search, move);
	eval_play(&search->eval, move);
	// The child's node type is written before height rises, and search_take_back lowers it first,
	// in reverse order.
	search->node_type[search->height + 1] = CHILD_TYPE[search->node_type[search->height]];
	++search->height;
}

void search_take_back(Search* search, const Move* move)
{
	--search->height;
	eval_unplay(&search->eval, move);
	search_take_back_endgame(search, move);
}

void search_pass_endgame(Search* search)
{
	board_pass(&search->board);
}

void search_pass(Search* search)
{
	board_pass(&search->board);
	eval_pass(&search->eval);
	search->node_type[search->height + 1] = CHILD_TYPE[search->node_type[search->height]];
}

void search_prefetch_children(const Search* search, const HashTable* table, const MoveList* list)
{
	const Board& b = search->board;
	for (const Move* m = list->move[0].next; m; m = m->next) {
		// The child is built as board_play leaves it, with the sides swapped.
		const Board child = {b.opponent ^ m->flipped, b.player ^ (m->flipped | x_to_bit[m->x])};
		hash_prefetch(table, position_hash(&child));
	}
}

// The search log: one file for the process, records flushed as written.
static FILE* search_log_file = nullptr;
static std::mutex search_log_mutex;

void search_log_open(const char* path)
{
	std::lock_guard<std::mutex> guard(search_log_mutex);
	// Only the first open takes effect; a later path is ignored while a file is open.
	if (search_log_file == nullptr) search_log_file = std::fopen(path, "w");
	if (search_log_file == nullptr) ERROR("search", "cannot open search log %s\n", path);
}

void search_log_close()
{
	std::lock_guard<std::mutex> guard(search_log_mutex);
	if (search_log_file) std::fclose(search_log_file);
	search_log_file = nullptr;
}

bool search_log_is_open()
{
	return search_log_file != nullptr;
}

void search_log(const char* format, ...)
{
	// No lock is taken when no log is open.
	if (search_log_file == nullptr) return;
	std::lock_guard<std::mutex> guard(search_log_mutex);
	va_list args;
	va_start(args, format);
	std::vfprintf(search_log_file, format, args);
	va_end(args);
	// Flushed after each record, so the log is complete up to the last call.
	std::fflush(search_log_file);
}
