/*
 * Searches midgame positions: PVS_midgame with a full window along the principal variation and
 * NWS_midgame with a null window elsewhere, both handing moves to split points. NWS_midgame passes
 * small depths to NWS_shallow and, once the depth covers every empty square, passes the position
 * to the endgame solver; the search at depth 2 evaluates without playing on the board. Before
 * searching moves, a null-window node tries a stability bound, the table, probcut and enhanced
 * transposition cut-offs, in that order. A stopped search returns alpha and records nothing.
 */
#include "engine/search/midgame.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/search/endgame.h"
#include "engine/search/move_order.h"
#include "engine/search/ybwc.h"

#include <cmath>

// The table is indexed by empties: a null-window node tries the stability bound only when alpha
// reaches the entry. 99 is above any score, so it turns the test off; etc compares alpha with the
// negated entry.
const int NWS_STABILITY_THRESHOLD[61] = {
    99, 99, 99, 99, 6,  8,  10, 12, 14, 16, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40,
    42, 44, 46, 48, 48, 50, 50, 52, 52, 54, 54, 56, 56, 58, 58, 60, 60, 62, 62, 64, 64,
    64, 64, 64, 64, 64, 64, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The same thresholds for PVS_shallow, compared with beta.
const int PVS_STABILITY_THRESHOLD[61] = {
    99, 99, 99, 99, -2, 0,  2,  4,  6,  8,  12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32,
    34, 36, 38, 40, 40, 42, 42, 44, 44, 46, 46, 48, 48, 50, 50, 52, 52, 54, 54, 56, 56,
    58, 58, 60, 60, 62, 62, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

int search_cost(unsigned long long n_nodes)
{
	// This is floor(log2(n_nodes)); for example, 1000 nodes give 9. Zero is handled apart, since
	// clz of 0 is undefined.
	return n_nodes ? 63 - __builtin_clzll(n_nodes) : 0;
}

static inline void search_count_node(Search* search)
{
	++search->n_nodes;
}

int search_eval_0(Search* search)
{
	search_count_node(search);
	return eval_score(&search->eval, search->n_empties);
}

static inline int clamp63(int s)
{
	return s < -63 ? -63 : s > 63 ? 63 : s;
}

// A leaf search without moves: the final score, or the other side's search
// after a pass (no height or node type: the leaves have none).
template <typename F>
static inline int leaf_no_move(Search* search, F child)
{
	// When neither side can move, the game is over and its final score is returned.
	if (!can_move(search->board.opponent, search->board.player)) return search_solve_0(search);
	search_pass(search);
	const int s = -child();
	search_pass(search);
	return s;
}

int search_eval_1(Search* search, int alpha, int beta)
{
	(void)alpha;
	search_count_node(search);
	const u64 P = search->board.player, O = search->board.opponent;
	const u64 moves = get_moves(P, O);
	if (moves == 0) return leaf_no_move(search, [&] { return search_eval_1(search, -beta, -alpha); });
	// A beta of SCORE_MAX or more becomes SCORE_MAX - 1, so the cut test can fire below a wipeout
	// score.
	if (beta >= SCORE_MAX) beta = SCORE_MAX - 1;
	int best = -SCORE_INF;
	for (const SquareNode* e = search->empties[0].next; e->x != NOMOVE; e = e->next) {
		if (!(moves & e->b)) continue;
		Move move;
		board_get_move(&search->board, e->x, &move);
		// The move flips all the opponent's discs, so no score can be higher and the node returns
		// at once.
		if (move.flipped == O) return SCORE_MAX;
		eval_play(&search->eval, &move);
		// Only the evaluation plays the move and is scored at one empty fewer; the board itself is
		// not changed.
		const int s = -eval_score(&search->eval, search->n_empties - 1);
		eval_unplay(&search->eval, &move);
		if (s > best) {
			// Evaluation scores are clamped to [-63, 63]; only the wipeout above returns more.
			if (s >= beta) return clamp63(s);
			best = s;
		}
	}
	return clamp63(best);
}

int search_eval_2(Search* search, int alpha, int beta)
{
	search_count_node(search);
	const u64 P = search->board.player, O = search->board.opponent;
	const u64 moves = get_moves(P, O);
	if (moves == 0) return leaf_no_move(search, [&] { return search_eval_2(search, -beta, -alpha); });
	int best = -SCORE_INF;
	for (const SquareNode* e = search->empties[0].next; e->x != NOMOVE; e = e->next) {
		if (!(moves & e->b)) continue;
		Move move;
		board_get_move(&search->board, e->x, &move);
		search_play_move(search, &move);
		// Alpha rises as better moves come, which narrows the children's window.
		const int s = -search_eval_1(search, -beta, -alpha);
		search_take_back(search, &move);
		if (s > best) {
			best = s;
			if (s > alpha) alpha = s;
			if (s >= beta) break;
		}
	}
	return best;
}

// Stability bound: at most 64 minus twice the opponent's stable discs.
static inline int stability_score(const Search* search)
{
	// Example: 5 stable opposing discs bound the mover's final score by 54, so an alpha of 54 or
	// more fails low at once.
	return 64 - 2 * get_stability(search->board.opponent, search->board.player);
}

// A stored result deep and selective enough to settle a null window.
static inline bool table_cutoff(const HashInfo& info, int selectivity, int depth, int alpha, int* score)
{
	// Example with alpha 10: a stored lower 12 returns 12, a stored upper 10 returns 10, and
	// bounds 8 and 14 settle nothing.
	if (info.selectivity < selectivity || info.depth < depth) return false;
	if (info.lower > alpha) *score = info.lower;
	else if (info.upper <= alpha) *score = info.upper;
	else return false;
	return true;
}

// A search of the position with the sides swapped, for a side that must pass.
template <typename F>
static inline int search_passed(Search* search, F child)
{
	search_pass(search);
	++search->height;
	const int s = -child();
	--search->height;
	search_pass(search);
	return s;
}

// A position without moves: the opponent's search after a pass, or the
// final score, whose stored bounds are then exact (the window widens).
template <typename F>
static inline int search_no_move(Search* search, F child, int* best_move, int* store_alpha, int* store_beta)
{
	// The opponent can still move, so this side passes and the opponent is searched at the same
	// depth.
	if (can_move(search->board.opponent, search->board.player)) {
		*best_move = PASS;
		return search_passed(search, child);
	}
	*store_alpha = -SCORE_INF, *store_beta = SCORE_INF;
	return search_solve_0(search);
}

int PVS_shallow(Search* search, int alpha, int beta, int depth)
{
	if (depth == 2) return search_eval_2(search, alpha, beta);
	const unsigned long long nodes_before = search->n_nodes;
	search_count_node(search);
	const int alpha_in = alpha, beta_in = beta;

	// A stability bound at or below alpha is the result; below beta it lowers beta.
	if (beta >= PVS_STABILITY_THRESHOLD[search->n_empties]) {
		const int s = stability_score(search);
		if (s <= alpha) return s;
		if (s < beta) beta = s;
	}
	const u64 code = position_hash(&search->board);
	HashInfo info;
	// The table is read only to rate moves: this node takes no cut from it.
	hash_lookup(&search->shallow_table, &search->board, code, &info);

	MoveList list;
	movelist_get_moves(&list, &search->board);
	int best = -SCORE_INF, best_move = NOMOVE;
	int store_alpha = alpha_in, store_beta = beta_in;
	if (list.n_moves == 0) {
		best = search_no_move(search, [&] { return PVS_shallow(search, -beta, -alpha, depth); }, &best_move, &store_alpha, &store_beta);
	} else {
		movelist_rate(&list, search, &info, alpha, depth);
		movelist_sort(&list);
		for (Move* move = list.move[0].next; move; move = move->next) {
			search_play_move(search, move);
			int s;
			// The first move gets the full window and the others a null window. A null-window
			// score between alpha_in and beta is searched again with the full window.
			if (move == list.move[0].next) {
				s = -PVS_shallow(search, -beta, -alpha, depth - 1);
			} else {
				s = -NWS_shallow(search, -alpha - 1, depth - 1, &search->shallow_table);
				if (s > alpha_in && s < beta) s = -PVS_shallow(search, -beta, -alpha, depth - 1);
			}
			search_take_back(search, move);
			if (s > best) {
				best = s;
				best_move = move->x;
				if (s > alpha) alpha = s;
				if (s >= beta) break;
			}
		}
	}
	// The result is recorded against the window the node was called with (or the widened window at
	// the end of the game), not against the narrowed one.
	hash_record(&search->shallow_table, &search->board, code, depth, search->selectivity,
	            search_cost(search->n_nodes - nodes_before), store_alpha, store_beta, best, best_move);
	return best;
}

int NWS_shallow(Search* search, int alpha, int depth, HashTable* table)
{
	if (depth == 2) return search_eval_2(search, alpha, alpha + 1);
	const unsigned long long nodes_before = search->n_nodes;
	search_count_node(search);
	const int beta = alpha + 1;

	if (alpha >= NWS_STABILITY_THRESHOLD[search->n_empties]) {
		const int s = stability_score(search);
		if (s <= alpha) return s;
	}
	const u64 code = position_hash(&search->board);
	HashInfo info;
	int score;
	// A stored result deep and selective enough in the given table ends the search.
	if (hash_lookup(table, &search->board, code, &info) && table_cutoff(info, search->selectivity, depth, alpha, &score)) return score;

	MoveList list;
	movelist_get_moves(&list, &search->board);
	int best = -SCORE_INF, best_move = NOMOVE;
	int store_alpha = alpha, store_beta = beta;
	if (list.n_moves == 0) {
		best = search_no_move(search, [&] { return NWS_shallow(search, -beta, depth, table); }, &best_move, &store_alpha, &store_beta);
	} else {
		movelist_rate(&list, search, &info, alpha, depth);
		for (Move* move = movelist_best_next(&list.move[0]); move; move = movelist_best_next(move)) {
			search_play_move(search, move);
			const int s = -NWS_shallow(search, -beta, depth - 1, table);
			search_take_back(search, move);
			if (s > best) {
				best = s;
				best_move = move->x;
				// Under a null window, the first score above alpha settles the node.
				if (s > alpha) break;
			}
		}
	}
	hash_record(table, &search->board, code, depth, search->selectivity, search_cost(search->n_nodes - nodes_before),
	            store_alpha, store_beta, best, best_move);
	return best;
}

// Time check, stop, and the end of the game.
static inline bool node_prologue(Search* search, int alpha, int* score)
{
	// A timeout returns alpha, and the midgame searches check search->stop before recording.
	if (search_check_timeout(search)) {
		*score = alpha;
		return true;
	}
	if (search->n_empties == 0) {
		*score = search_solve_0(search);
		return true;
	}
	return false;
}

int PVS_midgame(Search* search, int alpha, int beta, int depth, SplitPoint* parent_split_point)
{
	int score;
	if (node_prologue(search, alpha, &score)) return score;
	const int E = search->n_empties;
	// When the pv extension covers these empties, the pv is searched to the end: 14 empties at
	// depth 10 with extension 16 become depth 14.
	if (depth < E && search->depth_pv_extension >= E) return PVS_midgame(search, alpha, beta, E, parent_split_point);
	// With 2 or fewer empties, the search continues move by move down to the final score.
	if (E > 2 && depth == 2) return search_eval_2(search, alpha, beta);

	const unsigned long long nodes_before = search->n_nodes;
	search_count_node(search);
	const int alpha_in = alpha, beta_in = beta;
	const u64 code = position_hash(&search->board);
	MoveList list;
	movelist_get_moves(&list, &search->board);
	int best = -SCORE_INF, best_move = NOMOVE;
	int store_alpha = alpha_in, store_beta = beta_in;

	if (list.n_moves > 0) {
		HashInfo info;
		// This read only rates moves, from the pv table unless there is a single move.
		hash_lookup(list.n_moves > 1 ? &search->pv_table : &search->hash_table, &search->board, code, &info);
		movelist_rate(&list, search, &info, alpha, depth + options.inc_sort_depth[SORT_PV]);
		movelist_sort(&list);
		SplitPoint sp;
		// The first move is searched here before any other move reaches split_point_try; a true
		// result from it means this thread skips that move.
		split_point_init(&sp, search, parent_split_point, &list, alpha, beta, depth, true);
		if (Move* first = split_point_next(&sp)) {
			search_play_move(search, first);
			// The child is marked as a pv node, and a null-window child picks its rating depth by
			// node type.
			search->node_type[search->height] = PV_NODE;
			const int s = -PVS_midgame(search, -beta, -alpha, depth - 1, &sp);
			search_take_back(search, first);
			split_point_update(&sp, first, s);
		}
		for (Move* move; (move = split_point_next(&sp)) != nullptr;) {
			if (split_point_try(&sp, move)) continue;
			const int a = sp.alpha;
			search_play_move(search, move);
			int s = -NWS_midgame(search, -a - 1, depth - 1, &sp);
			// A null-window score between a and beta only shows the move beats a. The move is then
			// searched again with the full window, unless the search has stopped.
			if (a < s && s < beta && search->stop == RUNNING) {
				search->node_type[search->height] = PV_NODE;
				s = -PVS_midgame(search, -beta, -a, depth - 1, &sp);
			}
			search_take_back(search, move);
			split_point_update(&sp, move, s);
		}
		// Moves handed to other threads are waited for before the split point's best score and
		// move are read.
		split_point_wait(&sp);
		best = sp.best_score;
		best_move = sp.best_move;
	} else if (can_move(search->board.opponent, search->board.player)) {
		search_pass(search);
		++search->height;
		search->node_type[search->height] = PV_NODE;
		best = -PVS_midgame(search, -beta, -alpha, depth, nullptr);
		--search->height;
		search_pass(search);
		best_move = PASS;
	} else {
		best = search_solve_0(search);
		store_alpha = -SCORE_INF, store_beta = SCORE_INF;
	}

	// A stopped search has an incomplete result, so alpha_in is returned and nothing is recorded.
	if (search->stop != RUNNING) return alpha_in;
	// A search deeper than the empties, up to depth 15, reaches the end of the game and is
	// recorded with selectivity 5.
	const int selectivity = E < depth && depth <= 15 ? 5 : search->selectivity;
	const int cost = search_cost(search->n_nodes - nodes_before);
	hash_record(&search->hash_table, &search->board, code, depth, selectivity, cost, store_alpha, store_beta, best, best_move);
	hash_record(&search->pv_table, &search->board, code, depth, selectivity, cost, store_alpha, store_beta, best, best_move);
	return best;
}

ProbcutModel probcut_model = PROBCUT_MODEL;

static double probcut_sigma(int E, int D, int V)
{
	return probcut_model_sigma(probcut_model, E, D, V);
}

int probcut_verify_depth(int depth, double probcut_d)
{
	// V keeps the parity of depth: depth 10 with probcut_d 0.25 gives floor(2.5) * 2 + 0 = 4. A
	// result of 0 becomes depth - 2.
	const int V = static_cast<int>(std::floor(depth * probcut_d)) * 2 + depth % 2;
	return V == 0 ? depth - 2 : V;
}

// Shallow searches predict the deep one within the model's error: a margin
// of t sigmas above beta (below alpha) proves the cut at that confidence.
static bool probcut(Search* search, int alpha, int depth, int* score)
{
	const int beta = alpha + 1;
	// Probcut searches nest at most two levels deep, and none runs at selectivity 5.
	if (depth < options.probcut_d || search->selectivity > 4 || search->probcut_level > 1) return false;
	const int V = probcut_verify_depth(depth, options.probcut_d);
	const int E = search->n_empties;
	const double t = selectivity_table[search->selectivity].t;
	// M is the margin, t sigmas of the verifying search's error, rounded, that it must clear. M0
	// uses the mean of the sigmas at V and at depth 0 and decides from the static evaluation
	// whether each test is tried.
	const int M = static_cast<int>(std::floor(t * probcut_sigma(E, depth, V) + 0.5));
	const int M0 = static_cast<int>(std::floor((t * (probcut_sigma(E, depth, V) + probcut_sigma(E, depth, 0)) + 1) / 2));
	const int ev = search_eval_0(search);
	int& type = search->node_type[search->height];
	const int saved_type = type;

	// Example with alpha 10 and M 4: the depth-V search asks whether the score reaches 15, and
	// beta 11 is returned if it does. The test is skipped when beta + M would exceed 63.
	if (ev >= beta - M0 && beta + M <= 63) {
		type = CUT_NODE;
		// The level and node type are changed only for the verifying search and restored
		// afterwards.
		++search->probcut_level;
		const int s = NWS_midgame(search, beta + M - 1, V, nullptr);
		--search->probcut_level;
		type = saved_type;
		if (s >= beta + M) {
			*score = beta;
			return true;
		}
	}
	// The mirror test: a score at or below alpha - M at depth V proves a fail low, which is
	// returned as alpha.
	if (ev < alpha + M0 && alpha - M >= -63) {
		type = ALL_NODE;
		++search->probcut_level;
		const int s = NWS_midgame(search, alpha - M, V, nullptr);
		--search->probcut_level;
		type = saved_type;
		if (s <= alpha - M) {
			*score = alpha;
			return true;
		}
	}
	return false;
}

// Enhanced transposition cut-off: a child already known to refute alpha,
// by its stable discs or by the table, settles the node without a search.
static bool etc(Search* search, MoveList* list, int alpha, int depth, u64 code, int* score)
{
	const int beta = alpha + 1;
	for (Move* move = list->move[0].next; move; move = move->next) {
		++search->n_nodes;
		// The child position: the opponent, without the flipped discs, is to move, and the mover
		// gains the flips and the new disc.
		const Board child = {search->board.opponent ^ move->flipped, search->board.player ^ (move->flipped | x_to_bit[move->x])};
		// The mover's stable discs in the child give this node at least 2 * stable - 64; for
		// example, 40 stable discs give 16.
		if (alpha <= -NWS_STABILITY_THRESHOLD[search->n_empties]) {
			const int s = 2 * get_stability(child.opponent, child.player) - 64;
			if (s > alpha) {
				hash_record(&search->hash_table, &search->board, code, depth, search->selectivity, 0, alpha, beta, s, move->x);
				*score = s;
				return true;
			}
		}
		HashInfo info;
		// A child's upper bound, negated, is a lower bound for this node through that move. It
		// must come from a search at least depth - 1 deep and at least as selective.
		if (hash_lookup(&search->hash_table, &child, position_hash(&child), &info) &&
		    info.selectivity >= search->selectivity && info.depth >= depth - 1 && -info.upper > alpha) {
			hash_record(&search->hash_table, &search->board, code, depth, search->selectivity, 0, alpha, beta, -info.upper, move->x);
			*score = -info.upper;
			return true;
		}
	}
	return false;
}

int NWS_midgame(Search* search, int alpha, int depth, SplitPoint* parent_split_point)
{
	int score;
	if (node_prologue(search, alpha, &score)) return score;
	const int E = search->n_empties;
	// Small depths short of the end go to NWS_shallow with the main table. Once the depth covers
	// every empty, up to ENDGAME_DEPTH, the endgame solver takes over.
	if (depth <= 3 && depth < E) return NWS_shallow(search, alpha, depth, &search->hash_table);
	if (E <= depth && depth <= ENDGAME_DEPTH) return NWS_endgame(search, alpha);

	const unsigned long long nodes_before = search->n_nodes;
	search_count_node(search);
	const int beta = alpha + 1;
	const u64 code = position_hash(&search->board);
	hash_prefetch(&search->hash_table, code);
	if (alpha >= NWS_STABILITY_THRESHOLD[E]) {
		const int s = stability_score(search);
		if (s <= alpha) return s;
	}
	HashInfo info;
	// The main table is read first, then the pv table; a miss in both leaves HASH_MISS, which
	// never cuts.
	if (!hash_lookup(&search->hash_table, &search->board, code, &info))
		hash_lookup(&search->pv_table, &search->board, code, &info);
	if (table_cutoff(info, search->selectivity, depth, alpha, &score)) return score;

	MoveList list;
	movelist_get_moves(&list, &search->board);
	int best = -SCORE_INF, best_move = NOMOVE;
	int store_alpha = alpha, store_beta = beta;
	if (list.n_moves == 0) {
		best = search_no_move(search, [&] { return NWS_midgame(search, -beta, depth, nullptr); }, &best_move, &store_alpha, &store_beta);
	} else {
		// The enhanced transposition cut-off and then the children look the
		// children up: their buckets arrive while the moves are rated.
		search_prefetch_children(search, &search->hash_table, &list);
		// Probcut runs after the prefetch and before the moves are rated.
		if (probcut(search, alpha, depth, &score)) return score;
		if (list.n_moves > 1) {
			// Without a stored move, the table is read again, since probcut's depth-V search of
			// this same position may have recorded one.
			if (info.move[0] == NOMOVE) hash_lookup(&search->hash_table, &search->board, code, &info);
			movelist_rate(&list, search, &info, alpha, depth + options.inc_sort_depth[search->node_type[search->height]]);
			movelist_sort(&list);
		}
		// Enhanced transposition cut-offs are tried only above depth 5.
		if (depth > 5 && etc(search, &list, alpha, depth, code, &score)) return score;
		SplitPoint sp;
		split_point_init(&sp, search, parent_split_point, &list, alpha, beta, depth, false);
		for (Move* move; (move = split_point_next(&sp)) != nullptr;) {
			if (split_point_try(&sp, move)) continue;
			search_play_move(search, move);
			const int s = -NWS_midgame(search, -beta, depth - 1, &sp);
			search_take_back(search, move);
			split_point_update(&sp, move, s);
		}
		split_point_wait(&sp);
		best = sp.best_score;
		best_move = sp.best_move;
	}

	if (search->stop != RUNNING) return alpha;
	// The same rule as in PVS_midgame: depth < 16 here is depth <= 15 there.
	const int selectivity = E < depth && depth < 16 ? 5 : search->selectivity;
	const int cost = search_cost(search->n_nodes - nodes_before);
	hash_record(&search->hash_table, &search->board, code, depth, selectivity, cost, store_alpha, store_beta, best, best_move);
	// Only nodes within the first 6 plies also go to the pv table.
	if (search->height < 6)
		hash_record(&search->pv_table, &search->board, code, depth, selectivity, cost, store_alpha, store_beta, best, best_move);
	return best;
}
