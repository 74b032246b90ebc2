/*
 * Rates and orders the move lists that the searches walk. movelist_rate gives each move a score. A
 * move that takes every opponent disc, and each of the two stored hash moves, gets a fixed top
 * value. Any other move gets a square value and a parity bonus, plus one of two things. When the
 * sort depth is too low, it gets static terms for corner stability, potential mobility and the
 * reply's weighted mobility. Otherwise it gets edge stability and a real shallow search of the
 * child. movelist_sort and movelist_sort_by_cost then relink the list from highest to lowest,
 * while movelist_best_next picks the best remaining move one call at a time.
 */
#include "engine/search/move_order.h"

#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/search/endgame.h"
#include "engine/search/midgame.h"

static const int SQUARE_VALUE[64] = {
    18, 4,  16, 12, 12, 16, 4,  18, //
    4,  2,  6,  8,  8,  6,  2,  4,  //
    16, 6,  14, 10, 10, 14, 6,  16, //
    12, 8,  10, 0,  0,  10, 8,  12, //
    12, 8,  10, 0,  0,  10, 8,  12, //
    16, 6,  14, 10, 10, 14, 6,  16, //
    4,  2,  6,  8,  8,  6,  2,  4,  //
    18, 4,  16, 12, 12, 16, 4,  18, //
};

static constexpr u64 CORNERS = 0x8100000000000081ULL;

// Mobility counts give corners double weight.
static inline int weighted_count(u64 b)
{
	return bit_count(b) + bit_count(b & CORNERS);
}

// Empty squares next to a disc of `player`: where the other side may one
// day play.
int get_potential_mobility(u64 player, u64 opponent)
{
	// The shifts by 1, 7, 8 and 9 reach the eight neighbours. The sideways and diagonal shifts are
	// masked so that a disc on an edge column does not wrap onto the far column of the next row.
	const u64 not_a = 0xFEFEFEFEFEFEFEFEULL, not_h = 0x7F7F7F7F7F7F7F7FULL;
	const u64 around = ((player >> 1) & not_h) | ((player << 1) & not_a) | (player >> 8) | (player << 8) |
	                   ((player >> 9) & not_h) | ((player >> 7) & not_a) | ((player << 7) & not_h) | ((player << 9) & not_a);
	return weighted_count(around & ~(player | opponent));
}

int get_corner_stability(u64 player)
{
	// Each held corner counts 1, plus 1 for each of its two edge neighbours
	// held: the corners shifted one step along the edges land on exactly
	// those neighbours (a1 -> b1, a2; h1 -> g1, h2; a8 -> b8, a7; h8 -> g8, h7).
	const u64 c = player & CORNERS;
	const u64 next = ((c << 1) & 0x0200000000000002ULL) | ((c >> 1) & 0x4000000000000040ULL) |
	                 ((c << 8) & 0x0000000000008100ULL) | ((c >> 8) & 0x0081000000000000ULL);
	return bit_count(c) + bit_count(next & player);
}

int get_edge_stability(u64 player, u64 opponent)
{
	return bit_count(edge_stable_discs(player, opponent));
}

void movelist_rate(MoveList* movelist, Search* search, const HashInfo* hash_info, int alpha, int sort_depth)
{
	const int E = search->n_empties;
	int b = -1;
	// b picks the rating method: -1 keeps the static terms, and 0 to 6 select a search of the
	// child. The sort depth must reach 9, or (30 - E) / 3 + 9 at 27 or fewer empties. Example: at
	// E = 20 the threshold is 12, so sort_depth 18 gives b = 1, which drops to 0 when the stored
	// upper bound is already below alpha.
	if (sort_depth >= (E > 27 ? 9 : (30 - E) / 3 + 9)) {
		b = (sort_depth - 15) / 3;
		if (hash_info->upper < alpha) b -= 2;
		if (E > 26) b += 1;
		b = b < 0 ? 0 : b > 6 ? 6 : b;
	}
	const int parity_bonus = E <= 11 ? 8 : E <= 20 ? 4 : E <= 29 ? 2 : 0;
	const u64 P = search->board.player, O = search->board.opponent;

	for (Move* move = movelist->move[0].next; move; move = move->next) {
		const int x = move->x;
		// These three fixed values outrank every rating below, whose terms stay far under 1 << 28.
		if (move->flipped == O) {
			move->score = 1 << 30;
			continue;
		}
		if (x == hash_info->move[0]) {
			move->score = 1 << 29;
			continue;
		}
		if (x == hash_info->move[1]) {
			move->score = 1 << 28;
			continue;
		}
		int v = SQUARE_VALUE[x];
		if (search->parity & static_cast<unsigned>(search->x_to_empty[x]->quadrant)) v += parity_bonus;
		if (b < 0) {
			++search->n_nodes;
			// The child is built here without playing the move: the mover gains the flipped discs
			// and the square, and the opponent loses the flipped discs.
			const u64 mover = P ^ (move->flipped | x_to_bit[x]), other = O ^ move->flipped;
			v += 2048 * get_corner_stability(mover);
			// In the endgame solver it hardly changes the order: not worth
			// its cost there.
			if (E > ENDGAME_DEPTH) v += 32 * (36 - get_potential_mobility(mover, other));
			// At weight 32768 the reply's mobility, corners counted twice, outweighs the smaller
			// terms, and fewer replies rate higher.
			v += 32768 * (36 - weighted_count(get_moves(other, mover)));
		} else {
			const int selectivity = search->selectivity;
			// The rating searches run at selectivity 5 whatever the caller's level. The caller's
			// value is put back after the take-back.
			search->selectivity = 5;
			search_play_move(search, move);
			++search->n_nodes;
			// After search_play_move the side to reply is the board's player, so the roles swap
			// here.
			const u64 other = search->board.player, mover = search->board.opponent;
			v += 32 * (36 - get_potential_mobility(mover, other));
			v += 2048 * get_edge_stability(mover, other);
			v += 32768 * (36 - weighted_count(get_moves(other, mover)));
			// beta bounds the child's window. With alpha = 10 the child is searched in [-64, -2],
			// so replies that leave the mover below alpha - 8 are only known to be poor, not by
			// how much. The child scores from the replier's side, so 64 minus the score rewards
			// moves that are bad for the replier.
			const int beta = -(alpha - 8 > -64 ? alpha - 8 : -64);
			if (b == 0) {
				v += 32768 * ((64 - search_eval_0(search)) >> 2);
			} else if (b == 1) {
				v += 32768 * ((64 - search_eval_1(search, -64, beta)) >> 1);
			} else if (b == 2) {
				v += 32768 * ((64 - search_eval_2(search, -64, beta)) >> 1);
			} else {
				HashInfo info;
				if (hash_lookup(&search->hash_table, &search->board, position_hash(&search->board), &info)) v += 32768;
				v += 32768 * (64 - PVS_shallow(search, -64, beta, b));
			}
			search_take_back(search, move);
			search->selectivity = selectivity;
		}
		move->score = v;
	}
}

// Insertion into a new order, highest key first, stable for equal keys.
template <typename Key>
static void movelist_sort_by(MoveList* movelist, Key key)
{
	Move* sorted = nullptr;
	// Each move is inserted after every kept move whose key is at least its own; the cost grows
	// with the square of the list length.
	for (Move* move = movelist->move[0].next; move;) {
		Move* next = move->next;
		Move** tail = &sorted;
		while (*tail && key(*tail) >= key(move)) tail = &(*tail)->next;
		move->next = *tail;
		*tail = move;
		move = next;
	}
	movelist->move[0].next = sorted;
}

void movelist_sort(MoveList* movelist)
{
	movelist_sort_by(movelist, [](const Move* m) { return static_cast<long long>(m->score); });
}

void movelist_sort_by_cost(MoveList* movelist)
{
	movelist_sort_by(movelist, [](const Move* m) { return static_cast<long long>(m->cost); });
}

Move* movelist_best_next(Move* previous)
{
	// best ends as the node before the highest score in the tail, and ties keep the earliest move.
	// The winner is relinked right after previous, so calling this repeatedly is a lazy selection
	// sort.
	Move* best = previous;
	for (Move* m = previous->next; m && m->next; m = m->next)
		if (m->next->score > best->next->score) best = m;
	if (previous->next == nullptr) return nullptr;
	if (best != previous) {
		Move* chosen = best->next;
		best->next = chosen->next;
		chosen->next = previous->next;
		previous->next = chosen;
	}
	return previous->next;
}
