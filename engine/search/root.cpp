/*
 * Drives the search from the root position. iterative_search resets the shared Result and picks
 * start and end depths, using a stored exact result when there is one. It then deepens two plies
 * at a time and finally raises the selectivity at the last depth. Each step goes through
 * aspiration_window_search, which narrows and widens windows around a guess and, for solves,
 * searches again when the stored line is not exact or the score is odd. PVS_root walks the root
 * moves through a split point, tightens each move's bound, puts the best move first and stores the
 * result, and root_record_best rebuilds the principal variation from the tables. Every write to
 * search->result is made under its spin lock.
 */
#include "engine/search/root.h"

#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/control/util.h"
#include "engine/search/move_order.h"
#include "engine/search/ybwc.h"

#include <cstdlib>
#include <string>

bool is_solving_depth(int depth, int n_empties)
{
	// Depths below 10 count as a solve only at full depth. Higher ones count when close enough to
	// the empties: depth 14 at 24 empties qualifies (14 + 10 >= 24), but depth 14 at 25 does not.
	return depth >= n_empties || (10 <= depth && depth <= 12 && depth + 8 >= n_empties) ||
	       (13 <= depth && depth <= 18 && depth + 10 >= n_empties) || (19 <= depth && depth <= 24 && depth + 12 >= n_empties) ||
	       (depth > 24 && depth + 14 >= n_empties);
}

int get_depth_pv_extension(int depth, int n_empties)
{
	// -1 means no extension: the search already reaches every empty or is at most 9 deep.
	// Otherwise the extension is set by depth band, for example 14 for depth 20.
	if (depth >= n_empties || depth <= 9) return -1;
	return depth <= 12 ? 10 : depth <= 18 ? 12 : depth <= 24 ? 14 : 16;
}

static inline int clamp(int v, int lo, int hi)
{
	return v < lo ? lo : v > hi ? hi : v;
}

// The stored entry of a position, in the principal-variation table first.
static bool lookup_pv(Search* search, const Board* b, HashInfo* info, bool* in_pv_table = nullptr)
{
	// in_pv_table tells the caller which table answered; a miss leaves it false.
	const u64 code = position_hash(b);
	if (hash_lookup(&search->pv_table, b, code, info)) {
		if (in_pv_table) *in_pv_table = true;
		return true;
	}
	if (in_pv_table) *in_pv_table = false;
	return hash_lookup(&search->hash_table, b, code, info);
}

// Plays a move of a line on a board: a square, or a pass.
static bool line_play(Board* b, int x)
{
	// A pass is legal only when the side to move has no move. Every rejection returns before the
	// board changes, so callers can simply stop their walk at a stale or illegal stored move.
	if (x == PASS) {
		if (can_move(b->player, b->opponent)) return false;
		board_pass(b);
		return true;
	}
	if (x < 0 || x > 63 || !(get_moves(b->player, b->opponent) & x_to_bit[x])) return false;
	Move m;
	board_get_move(b, x, &m);
	board_play(b, &m);
	return true;
}

void search_pv_dump(Search* search, int move, FILE* f)
{
	if (f == nullptr) return;
	Board b = search->board;
	int colour = search->player;
	char text[4];
	// The root move is printed first, then the line is followed through the tables. Entries found
	// only in the main table are shown in braces.
	std::fprintf(f, "pv = %s ", move_to_string(move, BLACK, text));
	if (!line_play(&b, move)) {
		std::fputc('\n', f);
		return;
	}
	HashInfo info;
	bool in_pv;
	if (hash_lookup(&search->pv_table, &b, position_hash(&b), &info))
		std::fprintf(f, ":%02d@%d%%[%+03d,%+03d]; ", info.depth, selectivity_table[info.selectivity % 6].percent, info.lower, info.upper);
	// GAME_SIZE bounds the walk in case the stored moves never end it, for example through passes
	// on a finished board.
	for (int n = 0; n < GAME_SIZE && lookup_pv(search, &b, &info, &in_pv) && info.move[0] != NOMOVE; ++n) {
		colour = !colour;
		move_to_string(info.move[0], colour, text);
		if (in_pv)
			std::fprintf(f, "%s:%02d@%d%%[%+03d,%+03d]; ", text, info.depth, selectivity_table[info.selectivity % 6].percent, info.lower, info.upper);
		else
			std::fprintf(f, "{%s}:%2d@%d%%[%+03d,%+03d]; ", text, info.depth, selectivity_table[info.selectivity % 6].percent, info.lower, info.upper);
		if (!line_play(&b, info.move[0])) break;
	}
	std::fputc('\n', f);
}

static void search_pv_log(Search* search, int move)
{
	if (!search_log_is_open()) return;
	char* buffer = nullptr;
	size_t size = 0;
	// open_memstream gathers the dump into a heap buffer that is complete only after fclose; it is
	// then logged as one string and freed.
	FILE* f = open_memstream(&buffer, &size);
	if (f == nullptr) return;
	search_pv_dump(search, move, f);
	std::fclose(f);
	search_log("%s", buffer);
	std::free(buffer);
}

// What a search of window [alpha, beta] returning s proves about a root
// move; bounds that cross are reset from the stability bounds.
static void bound_update(Bound* bound, int s, int alpha, int beta, const Bound& stability)
{
	// Example: the bound [-64, 64] and the window [10, 20] with s = 20 give [20, 64]. A later s =
	// 5 in the same window gives the upper bound 5, which crosses the lower 20, so the reset
	// leaves [stability.lower, 5].
	if (s < beta && s < bound->upper) bound->upper = s;
	if (s > alpha && s > bound->lower) bound->lower = s;
	if (bound->upper < bound->lower) {
		bound->upper = s < beta ? s : stability.upper;
		bound->lower = s > alpha ? s : stability.lower;
	}
}

static void root_move_bound(Search* search, int x, int s, int alpha, int beta)
{
	Result* r = search->result;
	// The per-move bounds are read by others through the result, so they change only under its
	// lock.
	spin_lock(&r->lock);
	bound_update(&r->bound[x], s, alpha, beta, search->stability_bound);
	spin_unlock(&r->lock);
}

// The best move of a position by a shallow search of it, made on the
// search object and undone.
static int pv_guess(Search* search, const Board* b)
{
	// Only the board, player and height are saved. search_prepare runs after each swap so that the
	// search's state follows the board it holds. The depth is the number of empties capped at 6
	// but at least 2, and the move is read back from the shallow table.
	const Board root = search->board;
	const int player = search->player, height = search->height;
	search->board = *b;
	search_prepare(search);
	const int depth = search->n_empties < 6 ? search->n_empties : 6;
	PVS_shallow(search, -SCORE_MAX, SCORE_MAX, depth < 2 ? 2 : depth);
	HashInfo info;
	hash_lookup(&search->shallow_table, b, position_hash(b), &info);
	search->board = root;
	search->player = player;
	search->height = height;
	search_prepare(search);
	return info.move[0];
}

void root_record_best(Search* search, const Move* move, int alpha, int beta, int depth)
{
	Result* r = search->result;
	spin_lock(&r->lock);
	const int x = move->x, s = move->score;
	// changed decides whether the observer hears of this result: the move, depth or selectivity
	// differs from the last one recorded.
	const bool changed = x != r->move || depth != r->depth || search->selectivity != r->selectivity;
	r->move = x;
	r->score = s;
	Bound& bound = r->bound[x];
	bound_update(&bound, s, alpha, beta, search->stability_bound);
	r->depth = depth;
	r->selectivity = search->selectivity;

	// The principal variation, followed through the tables while the stored
	// entries agree with the bounds and are deep enough.
	line_init(&r->pv, search->player);
	Board b = search->board;
	// The bound flips at each ply (lo, up become -up, -lo) so that it stays in the view of the
	// side to move: [4, 64] at the root becomes [-64, -4] after the root move. A stored entry is
	// followed only if it is deep and selective enough and its bounds lie inside the current ones.
	int lo = bound.lower, up = bound.upper, d = depth;
	// A bound from an exact solve leaves holes in the line: on the plies of
	// the side whose moves the bound does not pin down, guess them with a
	// shallow search.
	const bool guess = search->options.guess_pv && depth == search->n_empties && (s >= beta || s <= alpha);
	// After the root move the opponent is to move: its plies are guessed when
	// the score fails low, the root side's when it fails high.
	bool guessing_ply = s > alpha;
	for (int next = x; next != NOMOVE && r->pv.n_moves < GAME_SIZE && line_play(&b, next);) {
		line_push(&r->pv, next);
		--d;
		const int t = lo;
		lo = -up, up = -t;
		HashInfo info;
		next = lookup_pv(search, &b, &info) && info.depth >= d && info.selectivity >= search->selectivity && info.upper <= up &&
		               info.lower >= lo
		           ? static_cast<int>(info.move[0])
		           : static_cast<int>(NOMOVE);
		// The toggle comes before the test, so guessing_ply describes the side now to move on b.
		// With s > alpha it starts true and turns false for the opponent's first ply. The
		// opponent's replies are then read from the tables only, while the root side's missing
		// moves are guessed.
		guessing_ply = !guessing_ply;
		if (next == NOMOVE && guess && guessing_ply && !board_is_game_over(&b)) next = pv_guess(search, &b);
	}
	// Time and node count are taken while the lock is still held, so readers see them together
	// with the new line.
	r->time = search_elapsed(search);
	r->n_nodes = search_count_nodes(search);
	spin_unlock(&r->lock);

	if (search_log_is_open()) {
		search_log("id = %d ; level = %2d@%2d%% ; ab = [%+03d, %+03d]:\nstability bounds = [%+03d, %+03d]:\n%+03d < score = %+03d < %+03d; time = ",
		           search->id, depth, selectivity_table[search->selectivity].percent, alpha, beta, search->stability_bound.lower,
		           search->stability_bound.upper, bound.lower, s, bound.upper);
		search_log("%lld ms; nodes = %llu N; ", r->time, r->n_nodes);
		if (r->time > 0) search_log("speed = %9.0f Nps", 1000.0 * r->n_nodes / r->time);
		search_log("\npv = ");
		char text[3];
		for (int i = 0; i < r->pv.n_moves && i < 66; ++i) search_log("%s ", move_to_string(r->pv.move[i], WHITE, text));
		search_log("\npv-debug = ");
		search_pv_log(search, x);
		search_log("\n\n");
	}
	// The observer hears only of a changed result, at depths of at least options.noise and only at
	// verbosity 3.
	if (changed && depth >= options.noise && search->options.verbosity == 3 && search->observer) search->observer(r);
}

bool pv_is_exact(Search* search, int move, int depth)
{
	// Follows the stored line after move. Every entry on it must be exact, deep enough for the
	// plies left and at least as selective as the search, and a pass uses no depth. The line may
	// end at a missing entry, which counts as exact, or at an entry with no move, which counts
	// only if the game is over there.
	Board b = search->board;
	if (!line_play(&b, move)) return false;
	int d = depth - (move == PASS ? 0 : 1);
	for (int n = 0; n < GAME_SIZE; ++n) {
		HashInfo info;
		if (!lookup_pv(search, &b, &info)) return true;
		if (info.depth < d || info.selectivity < search->selectivity || info.lower != info.upper) return false;
		if (info.move[0] == NOMOVE) return board_is_game_over(&b);
		if (!line_play(&b, info.move[0])) return false;
		if (info.move[0] != PASS) --d;
	}
	return true;
}

int search_root_child(Search* search, int alpha, int beta, int depth, SplitPoint* split_point)
{
	int score;
	// A depth that covers every empty goes to PVS_midgame even when it is small, never to the
	// evaluation shortcuts for depths 0 to 2.
	if (search->n_empties == 0) score = search_solve_0(search);
	else if (depth == search->n_empties) score = PVS_midgame(search, alpha, beta, depth, split_point);
	else if (depth == 0) score = search_eval_0(search);
	else if (depth == 1) score = search_eval_1(search, alpha, beta);
	else if (depth == 2) score = search_eval_2(search, alpha, beta);
	else score = PVS_midgame(search, alpha, beta, depth, split_point);
	// The root's value stays within the root's stability bounds.
	return -clamp(-score, search->stability_bound.lower, search->stability_bound.upper);
}

static int child_stored_depth(Search* search)
{
	// Returns the stored depth from the first table holding the child, checked in the order pv,
	// main, shallow; 0 if none does. PVS_root keeps it as the move's cost for ordering at multipv
	// depths.
	const u64 code = position_hash(&search->board);
	HashInfo info;
	for (HashTable* t : {&search->pv_table, &search->hash_table, &search->shallow_table})
		if (hash_lookup(t, &search->board, code, &info)) return info.depth;
	return 0;
}

static void log_root_move(const Move* move, int alpha, int beta, Search* search)
{
	if (!search_log_is_open()) return;
	char text[3];
	search_log("current move: -- [%+03d, %+03d], %s => %+03d; ", alpha, beta, move_to_string(move->x, BLACK, text), move->score);
	search_pv_log(search, move->x);
}

int PVS_root(Search* search, int alpha, int beta, int depth)
{
	Result* r = search->result;
	search->probcut_level = 0;
	// Read by the protocols' progress reports while the search runs.
	spin_lock(&r->lock);
	r->n_moves_left = r->n_moves;
	spin_unlock(&r->lock);
	++search->n_nodes;
	if (search->options.verbosity == 4)
		std::printf("PVS_root [%d, %d], %d@%d%%\n", alpha, beta, depth, selectivity_table[search->selectivity].percent);
	// The split point moves alpha as moves improve, so the caller's window is kept for the
	// recorded and stored result.
	const int alpha_in = alpha, beta_in = beta;
	// Time may be extended only once the first root move has a score; that happens at the end of
	// its loop pass.
	search->time.can_extend = false;
	const unsigned long long nodes_before = search->n_nodes;
	const u64 code = position_hash(&search->board);
	MoveList* list = &search->movelist;
	int best = -SCORE_INF;
	Move* best_move = nullptr;
	// Stands in as the root's move when the list is empty: a pass, or NOMOVE when the game is
	// over.
	Move pass = {0, PASS, 0, 0, nullptr};

	if (list->move[0].next) {
		SplitPoint sp;
		split_point_init(&sp, search, nullptr, list, alpha, beta, depth, true);
		// The eldest move is always the owner's: no helper joins before it is done.
		bool first = true;
		for (Move* move; (move = split_point_next(&sp)) != nullptr; first = false) {
			// split_point_try may hand a later move to a helper; the owner then skips it here.
			if (!first && split_point_try(&sp, move)) continue;
			// Past the multipv depth, a later move is tested with a null window at the split
			// point's alpha and searched again with [a, beta] when it lands strictly inside. At or
			// below multipv_depth its window starts at -SCORE_MAX, so each move that beats
			// -SCORE_MAX gets an exact score.
			const int a = first || depth > search->options.multipv_depth ? sp.alpha.load() : -SCORE_MAX;
			search_play_move(search, move);
			int s;
			if (first) {
				search->node_type[search->height] = PV_NODE;
				s = -search_root_child(search, -beta, -a, depth - 1, &sp);
			} else {
				s = -search_root_child(search, -a - 1, -a, depth - 1, &sp);
				if (a < s && s < beta && search->stop == RUNNING) {
					search->node_type[search->height] = PV_NODE;
					s = -search_root_child(search, -beta, -a, depth - 1, &sp);
				}
			}
			// Read before the take-back, while the board is still the child.
			move->cost = static_cast<unsigned>(child_stored_depth(search));
			search_take_back(search, move);
			// A stopped search leaves the move's previous score and bound untouched.
			if (search->stop != RUNNING) break;
			move->score = s;
			// Every root move keeps what its own window proved (all of them
			// are exact at the full-window depths).
			root_move_bound(search, move->x, s, a, beta);
			log_root_move(move, a, beta, search);
			if (search->options.verbosity == 4) search_pv_dump(search, move->x, stdout);
			const bool improved = split_point_update(&sp, move, s);
			// Once the elapsed time is past time.maxi, a later move that has just become the best
			// stops the search.
			if (improved && !first && search_elapsed(search) > search->time.maxi && s > a) search_request_stop(search, STOP_OUT_OF_TIME);
			if (first) search->time.can_extend = true;
		}
		split_point_wait(&sp);
		best = sp.best_score;
		for (Move* m = list->move[0].next; m; m = m->next)
			if (m->x == sp.best_move) best_move = m;
	} else if (can_move(search->board.opponent, search->board.player)) {
		// The root passes with its depth unchanged. height is raised so that the child's node type
		// is set at its own level, and both the pass and the height are undone afterwards.
		search_pass(search);
		++search->height;
		search->node_type[search->height] = PV_NODE;
		best = -search_root_child(search, -beta, -alpha, depth, nullptr);
		--search->height;
		search_pass(search);
		pass.score = best;
		best_move = &pass;
	} else {
		best = search_solve_0(search);
		pass.x = NOMOVE;
		pass.score = best;
		best_move = &pass;
	}

	if (search->stop == RUNNING && best_move) {
		if (list->move[0].next) {
			// Below the multipv depth the list is sorted by score. Otherwise it is sorted by
			// stored child depth, with the pv table's two moves forced to the top; then the best
			// move is moved in front of all.
			if (depth < search->options.multipv_depth) {
				movelist_sort(list);
			} else {
				HashInfo info;
				hash_lookup(&search->pv_table, &search->board, code, &info);
				for (Move* m = list->move[0].next; m; m = m->next) {
					if (m->x == info.move[0]) m->cost = 0x7fffffff;
					else if (m->x == info.move[1]) m->cost = 0x7ffffffe;
				}
				movelist_sort_by_cost(list);
			}
			// The best move goes first.
			for (Move* p = &list->move[0]; p->next; p = p->next)
				if (p->next == best_move) {
					p->next = best_move->next;
					best_move->next = list->move[0].next;
					list->move[0].next = best_move;
					break;
				}
		}
		root_record_best(search, best_move, alpha_in, beta_in, depth);

		// A root whose list was cut by the caller does not hold the position's value.
		if (list->n_moves == get_mobility(search->board.player, search->board.opponent)) {
			const int cost = search_cost(search->n_nodes - nodes_before);
			hash_record(&search->hash_table, &search->board, code, depth, search->selectivity, cost, alpha_in, beta_in, best, best_move->x);
			if (search->options.guess_pv)
				hash_force(&search->pv_table, &search->board, code, depth, search->selectivity, cost, alpha_in, beta_in, best, best_move->x);
			else
				hash_record(&search->pv_table, &search->board, code, depth, search->selectivity, cost, alpha_in, beta_in, best, best_move->x);
		}
	}
	return best;
}

int aspiration_window_search(Search* search, int alpha, int beta, int depth, int guess)
{
	const int E = search->n_empties;
	const bool solving = is_solving_depth(depth, E);
	if (solving) {
		// Solve scores are treated as even (an odd one forces another search below), so odd window
		// edges are widened outward: alpha 3 and beta 5 become 2 and 6.
		if (alpha & 1) --alpha;
		if (beta & 1) ++beta;
	}
	if (depth <= search->options.multipv_depth) alpha = -SCORE_MAX, beta = SCORE_MAX;
	// The window is clipped to the stability bounds widened by two, or left at the full range when
	// a bound lies beyond ±62: stability [-10, 20] gives [-12, 22]. Every per-move bound starts at
	// the same range.
	const int low = search->stability_bound.lower < -62 ? -SCORE_MAX : search->stability_bound.lower - 2;
	const int high = search->stability_bound.upper > 62 ? SCORE_MAX : search->stability_bound.upper + 2;
	alpha = alpha > low ? alpha : low;
	beta = beta < high ? beta : high;
	guess = clamp(clamp(guess, low, high), alpha, beta);
	search_log("initial bound = [%+03d, %+03d]\n", low, high);
	for (int x = 0; x < 66; ++x) search->result->bound[x] = {low, high};

	// r is the half-width of an aspiration window. It is 1 from depth 10, or 2 for a solve, and 10
	// - depth below that, plus 1 for an odd-depth solve. Depth 6 gives 4.
	const int r = depth >= 10 ? 1 + (depth == E) : 10 - depth + ((depth & 1) && depth == E);
	int score = guess;
	for (int i = 0; i < 10; ++i) {
		// A window is tried only while the caller's is wider than 2r. From the third round on, the
		// step grows with i.
		if (depth > search->options.multipv_depth && beta - alpha > 2 * r) {
			int dl = r * (i > 1 ? i : 1), du = dl;
			// The exact solve's guess comes from a selective search and may
			// be a few discs off. Failing low costs a proof that every move
			// is below the window, useless for the search that follows;
			// failing high costs a proof for one move. So the first window
			// reaches two (even) scores further down, g - 4 and g - 2, which
			// costs next to nothing when the guess is right.
			if (i == 0 && depth == E && search->selectivity == 5) dl = 3 * r;
			score = guess;
			for (;;) {
				int lo = score - dl > alpha ? score - dl : alpha;
				int hi = score + du < beta ? score + du : beta;
				if (lo >= hi) break;
				// Capping lo at 63 and raising hi to at least -63 keeps each window inside the
				// score range even when the guess sits at ±64.
				lo = lo < 63 ? lo : 63;
				hi = hi > -63 ? hi : -63;
				search_log("aspiration search [%d, %d]:\n", lo, hi);
				score = PVS_root(search, lo, hi, depth);
				if (search->stop != RUNNING) break;
				// After a fail low only the lower edge moves, by a doubled step. For example,
				// guess 10 and r 2 give [8, 12], and a result of 7 then tries [3, 7]. A fail high
				// mirrors this, while a result inside the window or at the caller's own edge ends
				// the loop.
				if (score <= lo && score > alpha && dl > 0) dl *= 2, du = 0;
				else if (score >= hi && score < beta && du > 0) du *= 2, dl = 0;
				else break;
			}
		} else {
			search_log("direct root_PVS [%d, %d]:\n", alpha, beta);
			score = PVS_root(search, alpha, beta, depth);
		}
		if (search->stop != RUNNING) break;
		// An exact solve result, or one at the caller's bounds when those are the options' own,
		// needs a stored line of exact entries. Without one the same depth is searched again with
		// this score as the guess.
		if (solving && ((alpha < score && score < beta) || (score == alpha && alpha == options.alpha) ||
		                (score == beta && beta == options.beta))) {
			if (!pv_is_exact(search, search->result->move, depth)) {
				search_log("*** WRONG PV => re-research id %d ***\n", search->id);
				search_pv_log(search, search->result->move);
				if (options.debug_cassio) {
					std::printf("DEBUG: Wrong PV: ");
					search_pv_dump(search, search->result->move, stdout);
				}
				guess = score;
				continue;
			}
		}
		if (solving && (score & 1)) {
			search_log("*** UNEXPECTED ODD SCORE (score=%+d) => re-research id %d ***\n", score, search->id);
			if (options.debug_cassio) std::printf("DEBUG: wrong odd score => re-research.\n");
			guess = score;
			continue;
		}
		// The rounds end when a search returns its own guess, or after ten of them.
		if (score == guess) break;
		guess = score;
	}
	if (search->stop == RUNNING && search->movelist.move[0].next)
		root_record_best(search, search->movelist.move[0].next, alpha, beta, depth);
	Result* result = search->result;
	spin_lock(&result->lock);
	result->time = search_elapsed(search);
	result->n_nodes = search_count_nodes(search);
	spin_unlock(&result->lock);
	if (depth >= options.noise && search->options.verbosity > 1 && search->observer) search->observer(result);
	return score;
}

// The starting depth and selectivity from an exact stored result: over the
// line of stored best moves (at most four non-pass moves), the largest
// selectivity and the largest depth reached.
static void exact_start(Search* search, int* start, int* selectivity)
{
	Board b = search->board;
	int followed = 0;
	for (int n = 0; n < GAME_SIZE; ++n) {
		HashInfo info;
		if (!lookup_pv(search, &b, &info)) break;
		if (info.selectivity > *selectivity) *selectivity = info.selectivity;
		// Example: a root entry at depth 20, followed by one non-pass move to an entry at depth
		// 22, gives start 23.
		if (followed + info.depth > *start) *start = followed + info.depth;
		if (followed == 4 || info.move[0] == NOMOVE || !line_play(&b, info.move[0])) break;
		if (info.move[0] != PASS) ++followed;
	}
}

void iterative_search(Search* search, int alpha, int beta)
{
	Result* r = search->result;
	const int E = search->n_empties;
	spin_lock(&r->lock);
	r->move = NOMOVE;
	r->score = -SCORE_INF;
	r->depth = -1;
	r->selectivity = 0;
	r->time = 0;
	r->n_nodes = 0;
	line_init(&r->pv, search->player);
	spin_unlock(&r->lock);

	if (board_is_game_over(&search->board)) {
		spin_lock(&r->lock);
		r->score = search_solve_0(search);
		r->depth = E;
		r->selectivity = 5;
		r->time = search_elapsed(search);
		r->n_nodes = search_count_nodes(search);
		r->bound[NOMOVE] = {r->score, r->score};
		spin_unlock(&r->lock);
		return;
	}

	int guess = clamp(search_eval_0(search), search->stability_bound.lower, search->stability_bound.upper);
	// end is the last depth of the deepening loop, and the final depth is chosen after it. At 30
	// empties with options.depth of at least 30, end is 22 and start 6, so depths 6, 8, ..., 20
	// run and then 30.
	const int end = search->options.depth < E ? search->options.depth : E <= 8 ? 2 - E % 2 : E - 8;
	int start = 6 - end % 2;
	// When start would reach end - 1, it drops to end - 2, or to 1 or 2 by end's parity when that
	// is not above zero.
	if (start >= end - 1) {
		start = end - 2;
		if (start <= 0) start = 2 - end % 2;
	}
	search->selectivity = search->options.depth <= 10 ? 5 : 0;

	search_log("\n\n*** Search: id: %d ***\n", search->id);
	HashInfo info;
	int provisional_depth = 0;
	if (hash_lookup(&search->pv_table, &search->board, position_hash(&search->board), &info)) {
		char m0[3], m1[3];
		move_to_string(info.move[0], WHITE, m0);
		move_to_string(info.move[1], WHITE, m1);
		if (search->options.verbosity > 1 && options.info)
			std::fprintf(stderr, "<hash: value = [%+02d, %+02d] ; bestmove = %s, %s ; level = %d@%d%% ; date = %d ; cost = %d>\n",
			             info.lower, info.upper, m0, m1, info.depth, selectivity_table[info.selectivity % 6].percent, info.date, info.cost);
		search_log("--- Next Search ---: moves = %s, %s ; score = [%+02d, %+02d] ; level = %2d:%2d:%2d@%3d%%\n", m0, m1, info.lower,
		           info.upper, info.date, info.cost, info.depth, selectivity_table[info.selectivity % 6].percent);
		// An exact stored score gives the guess, and exact_start raises the start depth and
		// selectivity along its stored line.
		if (info.lower == info.upper) {
			exact_start(search, &start, &search->selectivity);
			guess = info.lower;
			provisional_depth = start;
		} else {
			search_adjust_time(search, true);
			search_log("--- New Search (inexact score) ---:\n");
			provisional_depth = info.depth;
			search->selectivity = info.selectivity;
		}
	} else {
		search_adjust_time(search, false);
		search_log("--- New Search ---:\n");
	}

	if (search->selectivity > search->options.selectivity) search->selectivity = search->options.selectivity;
	if (start > search->options.depth) start = search->options.depth;
	// Below the empties, start takes end's parity and stays within [1, end]. At or past them, it
	// is the solve depth E.
	if (start < E) {
		if ((start & 1) != (end & 1)) ++start;
		if (start <= 0) start = 2 - end % 2;
		if (start > end) start = end;
	} else {
		start = E;
	}
	search_log("date: pv = %d, main = %d %s\n", search->pv_table.date, search->hash_table.date, search->options.keep_date ? "(keep)" : "");
	search_log("iterating from level %d@%d\n", start, selectivity_table[search->selectivity].percent);
	search_log("alloted time: mini=%.1fs maxi=%.1fs extra=%.1fs\n", 0.001 * search->time.mini, 0.001 * search->time.maxi,
	           0.001 * search->time.extra);

	// A provisional best move, so that a stopped search has one.
	MoveList* list = &search->movelist;
	if (list->move[0].next) {
		if (end == 0) {
			// With end 0 no search follows: the moves get random scores, so the sort puts a random
			// legal move first.
			for (Move* m = list->move[0].next; m; m = m->next) m->score = static_cast<int>((random_get(&search->random) >> 32) & 0x7fffffff);
		} else {
			movelist_rate(list, search, &info, alpha, start);
		}
		movelist_sort(list);
		// The first move carries the guess as its score for the provisional record.
		list->move[0].next->score = guess;
		root_record_best(search, list->move[0].next, alpha, beta, provisional_depth);
	} else {
		Move none = {0, can_move(search->board.opponent, search->board.player) ? PASS : NOMOVE, guess, 0, nullptr};
		root_record_best(search, &none, alpha, beta, provisional_depth);
	}
	if (start >= options.noise && search->options.verbosity > 1 && search->observer) search->observer(r);
	if (end == 0) return;

	for (int depth = start; depth < end; depth += 2) {
		search->depth = depth;
		search->depth_pv_extension = get_depth_pv_extension(depth, E);
		guess = aspiration_window_search(search, alpha, beta, depth, guess);
		if (search->stop != RUNNING || search_elapsed(search) > search->time.mini) return;
		// A score beyond ±62 within 9 plies of end stops the deepening early when the search goes
		// on to solve anyway.
		if (std::abs(guess) > 62 && depth >= end - 9 && search->options.depth >= E) break;
	}

	const int depth = search->options.depth >= E ? E : end;
	search->depth = depth;
	search->depth_pv_extension = get_depth_pv_extension(depth, E);
	// sd is the depth solvable in a tenth of the time left, given the number of tasks.
	const int sd = solvable_depth((search->options.time - search_elapsed(search)) / 10, options.n_tasks);
	// With the time to solve, 24-29 empties still get the 95 % iteration:
	// it costs less than it saves, as its guess and its table's moves cut the
	// exact tree (FFO #40-#54: 6.8 % fewer nodes in all; #49 22 % fewer
	// instructions).
	while (search->selectivity <= search->options.selectivity) {
		const int s = search->selectivity;
		// jump skips straight to the highest selectivity. At 25 empties a search now at level 3
		// jumps, as does any level above 2 at 29 or fewer empties when sd exceeds the depth, and
		// any guess of 64 or more in size.
		const bool jump = depth == E && ((E <= 20 && s > 0) || (21 <= E && E <= 23 && s > 1) || (24 <= E && E <= 26 && s > 2) ||
		                                 (27 <= E && E <= 29 && s > 3) || (E <= 29 && s > 2 && sd > depth) || std::abs(guess) >= 64);
		if (jump) {
			search->selectivity = search->options.selectivity;
			search_adjust_time(search, true);
		} else if (s == search->options.selectivity) {
			search_adjust_time(search, true);
		}
		guess = aspiration_window_search(search, alpha, beta, depth, guess);
		if (search->stop != RUNNING || search_elapsed(search) > search->time.mini) return;
		++search->selectivity;
	}
	search->selectivity = search->options.selectivity;
}

void result_print_line(Result* result, FILE* f)
{
	spin_lock(&result->lock);
	// Selectivity 5 prints the depth alone; lower levels add their percentage.
	if (result->selectivity == 5) std::fprintf(f, "   %2d  ", result->depth);
	else std::fprintf(f, "%2d@%2d%% ", result->depth, selectivity_table[result->selectivity].percent);
	const Bound& b = result->bound[result->move];
	const int s = result->score;
	// The mark reads the score against its bound: blank when exact, '>' when it is only a lower
	// bound, '<' when only an upper bound, '?' otherwise.
	const char mark = b.lower == s && s == b.upper ? ' ' : b.lower == s && s < b.upper ? '>' : b.lower < s && s == b.upper ? '<' : '?';
	std::fprintf(f, "%c%+03d ", mark, s);
	time_print(result->time, true, f);
	if (result->n_nodes > 0) {
		std::fprintf(f, " %13llu ", result->n_nodes);
		if (result->time > 0) std::fprintf(f, "%10.0f ", 1000.0 * result->n_nodes / result->time);
		else std::fputs("           ", f);
	} else {
		std::fputs("                          ", f);
	}
	line_print(&result->pv, options.width - 52, " ", f);
	spin_unlock(&result->lock);
}
