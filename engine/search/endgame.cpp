#include "engine/search/endgame.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/search/midgame.h"
#include "engine/search/move_order.h"

constexpr CountLastFlip count_last_flip = [] {
	CountLastFlip t{};
	for (int p = 0; p < 8; ++p)
		for (int v = 0; v < 256; ++v) {
			int n = 0;
			for (const int step : {-1, 1}) {
				int run = 0, k = p + step;
				for (; 0 <= k && k < 8 && !(v >> k & 1); k += step) ++run;
				if (0 <= k && k < 8) n += run;
			}
			t.v[p][v] = static_cast<unsigned char>(2 * n);
		}
	return t;
}();

// The lines through each square: their masks and the square's position
// along them (its column, or its row for the column line).
struct LastFlipLines {
	u64 column;
	u64 diagonal;      // a1-h8 direction
	u64 anti_diagonal; // h1-a8 direction
};

constexpr auto LAST_FLIP_LINES = [] {
	struct {
		LastFlipLines v[64];
	} t{};
	for (int x = 0; x < 64; ++x) {
		const int c = x % 8, r = x / 8;
		for (int y = 0; y < 64; ++y) {
			const int yc = y % 8, yr = y / 8;
			if (yc == c) t.v[x].column |= 1ULL << y;
			if (yc - yr == c - r) t.v[x].diagonal |= 1ULL << y;
			if (yc + yr == c + r) t.v[x].anti_diagonal |= 1ULL << y;
		}
	}
	return t;
}();

// Bits of a mask with one square per column, gathered into a byte by column:
// the multiply adds each row onto the top byte without carries.
static inline unsigned gather_by_column(u64 b)
{
	return static_cast<unsigned>((b * 0x0101010101010101ULL) >> 56);
}

// Inlined into the last-empties solvers; last_flips() is its outside name.
static inline int count_flips_last(u64 player, int x)
{
	const int c = x & 7, r = x >> 3;
	const LastFlipLines& l = LAST_FLIP_LINES.v[x];
	const unsigned column = static_cast<unsigned>((((player & l.column) >> c) * 0x0102040810204080ULL) >> 56);
	const auto& count = count_last_flip.v;
	return count[c][(player >> (8 * r)) & 0xFF] + count[r][column] + count[c][gather_by_column(player & l.diagonal)] +
	       count[c][gather_by_column(player & l.anti_diagonal)];
}

int last_flips(u64 player, int x)
{
	return count_flips_last(player, x);
}

static inline int last_move_score(int alpha, int x, const Board* board)
{
	const int n = count_flips_last(board->player, x);
	const int o = bit_count(board->opponent);
	if (n > 0) return 64 - 2 * o + n;
	const int s0 = 63 - 2 * o;
	// Whatever the opponent does, the side to move gets at most this.
	const int bound = s0 > 0 ? s0 + 1 : s0 - 1;
	if (bound <= alpha) return bound;
	const int n2 = count_flips_last(board->opponent, x);
	return n2 > 0 ? s0 - 1 - n2 : bound;
}

int score_last_move(int alpha, int x, const Board* board)
{
	return last_move_score(alpha, x, board);
}

inline constexpr auto NEIGHBOUR = [] {
	struct {
		u64 v[66];
	} t{};
	for (int x = 0; x < 64; ++x)
		for (int dr = -1; dr <= 1; ++dr)
			for (int dc = -1; dc <= 1; ++dc) {
				const int r = x / 8 + dr, c = x % 8 + dc;
				if ((dr || dc) && 0 <= r && r < 8 && 0 <= c && c < 8) t.v[x] |= 1ULL << (8 * r + c);
			}
	return t;
}();

// Flips of a move on x, or 0 when x touches no opponent disc.
static inline u64 flips_near(int x, u64 player, u64 opponent)
{
	return (NEIGHBOUR.v[x] & opponent) ? flip(x, player, opponent) : 0;
}

// Forced inline: called from two places, it would otherwise stay a call in
// the three-empty solver's loop, its hottest caller.
__attribute__((always_inline)) static inline int solve_2(int alpha, unsigned long long* n_nodes, const Board* board, int x1, int x2)
{
	const u64 P = board->player, O = board->opponent;
	++*n_nodes;
	int best = -SCORE_INF;
	if (const u64 f = flips_near(x1, P, O)) {
		++*n_nodes;
		const Board child = {O ^ f, P ^ (f | x_to_bit[x1])};
		best = -last_move_score(-alpha - 1, x2, &child);
		if (best > alpha) return best;
	}
	if (const u64 f = flips_near(x2, P, O)) {
		++*n_nodes;
		const Board child = {O ^ f, P ^ (f | x_to_bit[x2])};
		const int s = -last_move_score(-alpha - 1, x1, &child);
		if (s > best) best = s;
	}
	if (best != -SCORE_INF) return best;

	// The side to move passes: the opponent picks the lower score.
	best = SCORE_INF;
	if (const u64 f = flips_near(x1, O, P)) {
		++*n_nodes;
		const Board child = {P ^ f, O ^ (f | x_to_bit[x1])};
		best = last_move_score(alpha, x2, &child);
		if (best <= alpha) return best;
	}
	if (const u64 f = flips_near(x2, O, P)) {
		++*n_nodes;
		const Board child = {P ^ f, O ^ (f | x_to_bit[x2])};
		const int s = last_move_score(alpha, x1, &child);
		if (s < best) best = s;
	}
	return best != SCORE_INF ? best : board_solve(board, 2);
}

int NWS_solve_2(int alpha, unsigned long long* n_nodes, const Board* board, int x1, int x2)
{
	return solve_2(alpha, n_nodes, board, x1, x2);
}

static inline unsigned quadrant_of(int x)
{
	return 1u << (((x >> 5) & 1) << 1 | ((x >> 2) & 1));
}

// Parity orders of N squares, by the mask of those lying in odd quadrants:
// those first, each group keeping list order.
template <int N>
inline constexpr auto PARITY_ORDER = [] {
	struct {
		unsigned char v[1 << N][N];
	} t{};
	for (int odd = 0; odd < (1 << N); ++odd) {
		int k = 0;
		for (int i = 0; i < N; ++i)
			if (odd >> i & 1) t.v[odd][k++] = static_cast<unsigned char>(i);
		for (int i = 0; i < N; ++i)
			if (!(odd >> i & 1)) t.v[odd][k++] = static_cast<unsigned char>(i);
	}
	return t;
}();

template <int N>
static inline unsigned odd_squares(const int* squares, unsigned parity)
{
	unsigned odd = 0;
	for (int i = 0; i < N; ++i) odd |= static_cast<unsigned>((parity & quadrant_of(squares[i])) != 0) << i;
	return odd;
}

// The squares of `squares` but the i-th, in list order.
template <int N>
static inline void others(const int* squares, int i, int* rest)
{
	for (int k = 0; k < N - 1; ++k) rest[k] = squares[k + (k >= i)];
}

static bool any_move(u64 player, u64 opponent, const int* squares, int n)
{
	for (int i = 0; i < n; ++i)
		if (flips_near(squares[i], player, opponent)) return true;
	return false;
}

static inline bool stability_cutoff(const Board* board, int n_empties, int alpha, int* score)
{
	if (alpha < NWS_STABILITY_THRESHOLD[n_empties]) return false;
	*score = 64 - 2 * get_stability(board->opponent, board->player);
	return *score <= alpha;
}

// Three empties in parity order: with two of them in one quadrant the third,
// alone in an odd quadrant, goes first; otherwise every quadrant holding
// one is odd and the list order stands. The rest keeps list order, as the
// two-empty solver expects.
static constexpr int ORDER_3[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
static constexpr int REST_3[3][2] = {{1, 2}, {0, 2}, {0, 1}};

static inline int first_of_3(const int* squares)
{
	const unsigned q0 = quadrant_of(squares[0]), q1 = quadrant_of(squares[1]), q2 = quadrant_of(squares[2]);
	return q0 == q1 ? (q1 != q2) * 2 : q0 == q2;
}

// No stability test: its threshold rules it out with three empties.
int NWS_solve_3(int alpha, unsigned long long* n_nodes, const Board* board, const int* squares)
{
	++*n_nodes;
	const u64 P = board->player, O = board->opponent;
	int best = -SCORE_INF;
	for (const int i : ORDER_3[first_of_3(squares)]) {
		const int x = squares[i];
		const u64 f = flips_near(x, P, O);
		if (!f) continue;
		const Board child = {O ^ f, P ^ (f | x_to_bit[x])};
		const int s = -solve_2(-alpha - 1, n_nodes, &child, squares[REST_3[i][0]], squares[REST_3[i][1]]);
		if (s > alpha) return s;
		if (s > best) best = s;
	}
	if (best != -SCORE_INF) return best;
	if (!any_move(O, P, squares, 3)) return board_solve(board, 3);
	const Board passed = {O, P};
	return -NWS_solve_3(-alpha - 1, n_nodes, &passed, squares);
}

// The last N (4 to 6) empties on a bitboard pair and an array of squares in
// list order: the search object's board, list and parity stay untouched,
// so a move costs two XORs and copying the remaining squares.
template <int N>
static int solve_n(int alpha, unsigned parity, unsigned long long* n_nodes, const Board* board, const int* squares)
{
	++*n_nodes;
	int score;
	if (stability_cutoff(board, N, alpha, &score)) return score;
	const u64 P = board->player, O = board->opponent;
	int best = -SCORE_INF;
	for (const int i : PARITY_ORDER<N>.v[odd_squares<N>(squares, parity)]) {
		const int x = squares[i];
		const u64 f = flips_near(x, P, O);
		if (!f) continue;
		const Board child = {O ^ f, P ^ (f | x_to_bit[x])};
		int rest[N - 1];
		others<N>(squares, i, rest);
		int s;
		if constexpr (N == 4) s = -NWS_solve_3(-alpha - 1, n_nodes, &child, rest);
		else s = -solve_n<N - 1>(-alpha - 1, parity ^ quadrant_of(x), n_nodes, &child, rest);
		if (s > alpha) return s;
		if (s > best) best = s;
	}
	if (best != -SCORE_INF) return best;
	if (!any_move(O, P, squares, N)) return board_solve(board, N);
	const Board passed = {O, P};
	return -solve_n<N>(-alpha - 1, parity, n_nodes, &passed, squares);
}

int NWS_solve_4(int alpha, unsigned parity, unsigned long long* n_nodes, const Board* board, const int* squares)
{
	return solve_n<4>(alpha, parity, n_nodes, board, squares);
}

// Up to this many empties the solvers above take over: bitboards, square
// arrays and parity order. NWS_endgame from one more on, where its mobility
// order saves more nodes than it costs.
constexpr int FEW_EMPTIES = 6;
// From this many empties on NWS_endgame keeps its results in the table;
// with fewer, a lookup costs more than the nodes it saves.
constexpr int HASH_EMPTIES = 8;

int NWS_solve_few(Search* search, int alpha)
{
	int squares[FEW_EMPTIES], k = 0;
	for (const SquareNode* e = search->empties[0].next; e->x != NOMOVE && k < FEW_EMPTIES; e = e->next) squares[k++] = e->x;
	const Board* board = &search->board;
	unsigned long long* n_nodes = &search->n_nodes;
	switch (search->n_empties) {
	case 0: return search_solve_0(search);
	case 1: ++*n_nodes; return score_last_move(alpha, squares[0], board);
	case 2: return NWS_solve_2(alpha, n_nodes, board, squares[0], squares[1]);
	case 3: return NWS_solve_3(alpha, n_nodes, board, squares);
	case 4: return NWS_solve_4(alpha, search->parity, n_nodes, board, squares);
	case 5: return solve_n<5>(alpha, search->parity, n_nodes, board, squares);
	default: return solve_n<6>(alpha, search->parity, n_nodes, board, squares);
	}
}

static inline HashTable* table_for(Search* search, int n_empties)
{
	return n_empties <= ENDGAME_TABLE_EMPTIES ? &search->endgame_table : &search->hash_table;
}

int NWS_endgame(Search* search, int alpha)
{
	if (search->stop != RUNNING) return alpha;
	if (search->n_empties <= FEW_EMPTIES) return NWS_solve_few(search, alpha);
	const unsigned long long nodes_before = search->n_nodes;
	++search->n_nodes;
	const bool hashed = search->n_empties >= HASH_EMPTIES;
	const u64 code = hashed ? position_hash(&search->board) : 0;
	HashTable* table = table_for(search, search->n_empties);
	if (hashed) hash_prefetch(table, code);
	int score;
	if (stability_cutoff(&search->board, search->n_empties, alpha, &score)) return score;

	HashInfo info = HASH_MISS;
	if (hashed && hash_lookup(table, &search->board, code, &info) && info.selectivity == 5 &&
	    info.depth >= search->n_empties) {
		if (info.lower > alpha) return info.lower;
		if (info.upper <= alpha) return info.upper;
	}

	MoveList list;
	movelist_get_moves(&list, &search->board);
	int best = -SCORE_INF, best_move = NOMOVE;
	int store_alpha = alpha, store_beta = alpha + 1;
	if (list.n_moves == 0) {
		if (can_move(search->board.opponent, search->board.player)) {
			search_pass_endgame(search);
			best = -NWS_endgame(search, -alpha - 1);
			search_pass_endgame(search);
			best_move = PASS;
		} else {
			best = search_solve_0(search);
			store_alpha = -SCORE_INF, store_beta = SCORE_INF;
		}
	} else {
		// Children that look themselves up in the main table: their buckets
		// arrive while the moves are rated. The endgame table stays in the
		// cache, where a prefetch would only cost the children's codes.
		if (search->n_empties > ENDGAME_TABLE_EMPTIES + 1)
			search_prefetch_children(search, &search->hash_table, &list);
		movelist_rate(&list, search, &info, alpha, 0);
		for (Move* move = movelist_best_next(&list.move[0]); move; move = movelist_best_next(move)) {
			search_play_endgame(search, move);
			const int s = -NWS_endgame(search, -alpha - 1);
			search_take_back_endgame(search, move);
			if (s > best) {
				best = s;
				best_move = move->x;
				if (s > alpha) break;
			}
		}
	}
	if (search->stop != RUNNING) return alpha;
	if (hashed)
		hash_record(table, &search->board, code, search->n_empties, 5, search_cost(search->n_nodes - nodes_before),
		            store_alpha, store_beta, best, best_move);
	return best;
}
