/*
 * Counts move sequences (perft) and distinct positions or shapes from a board, on the whole board
 * or within a 6x6 area mask, and prints one table row per depth. perft_walk recurses until two
 * plies remain, where perft_last_two and perft_leaf count the last ply in bulk from mobility.
 * count_games_walk adds a cache of canonical boards, in four-entry buckets, above those plies.
 * count_positions_walk records the positions or occupancy shapes reached at depth zero in a bucket
 * set. A pass costs a ply in perft but no depth in the position counts.
 */
#include "engine/records/perft.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/records/bucket_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The 64 is the starting minimum mobility, which any real count lowers.
void perftstats_init(PerftStats* s)
{
	*s = {0, 0, 0, 0, 0, 64, 0};
}

void perftstats_merge(PerftStats* s, const PerftStats* child)
{
	s->moves += child->moves;
	s->draws += child->draws;
	s->losses += child->losses;
	s->wins += child->wins;
	s->passes += child->passes;
	s->min_mobility = std::min(s->min_mobility, child->min_mobility);
	s->max_mobility = std::max(s->max_mobility, child->max_mobility);
}

// A leaf without moves: a pass if the opponent can move, else a finished game.
template <u64 AREA>
static inline void perft_no_move(u64 P, u64 O, PerftStats* s)
{
	// AREA keeps moves inside the played area. If the opponent can move, this is a pass; otherwise
	// the game is over and is scored from P's disc count.
	if (get_moves(O, P) & AREA) {
		++s->passes;
	} else {
		const int p = bit_count(P), o = bit_count(O);
		s->wins += p > o;
		s->draws += p == o;
		s->losses += p < o;
	}
}

// The last ply: its sequences are counted in bulk from the mobility.
template <u64 AREA>
static void perft_leaf(u64 P, u64 O, PerftStats* s)
{
	// Each legal move ends one sequence. With none, a pass or a finished game is counted instead,
	// in other fields.
	const int n = bit_count(get_moves(P, O) & AREA);
	s->moves += static_cast<u64>(n);
	s->min_mobility = std::min(s->min_mobility, n);
	s->max_mobility = std::max(s->max_mobility, n);
	if (n == 0) perft_no_move<AREA>(P, O, s);
}

// A node whose children are the last ply: their sequences are counted in
// bulk from their mobility, with the statistics kept in registers. The
// children stay in lanes from the flip to their move generation, and go two
// at a time: their work is independent, which lets the processor overlap it.
template <u64 AREA>
static inline void perft_last_two(u64 P, u64 O, PerftStats* s)
{
	u64 moves = get_moves(P, O) & AREA;
	// Without a move, a ply is spent on the pass and the opponent's moves form the last ply. If
	// neither side can move, nothing is added.
	if (moves == 0) {
		if (get_moves(O, P) & AREA) perft_leaf<AREA>(O, P, s);
		return;
	}
	u64 n_moves = 0;
	// Local copies let the lambda update the minimum and maximum in registers; they are stored
	// back at the end.
	int lo = s->min_mobility, hi = s->max_mobility;
	const Lanes PP = lanes_set(P), OO = lanes_set(O);
	auto count = [&](int x, Lanes f) {
		// The child has the opponent to move; P gains the flipped discs and the played square.
		const Lanes child_p = lanes_xor(OO, f), child_o = lanes_xor(PP, lanes_or(f, lanes_set(x_to_bit[x])));
		const int n = bit_count(get_moves_lanes(child_p, child_o) & AREA);
		n_moves += static_cast<u64>(n);
		lo = std::min(lo, n);
		hi = std::max(hi, n);
		if (n == 0) perft_no_move<AREA>(lanes_get(child_p), lanes_get(child_o), s);
	};
	// The test holds while at least two moves remain. With moves on squares 3, 7 and 9, the pair 3
	// and 7 goes through the loop, and 9 is handled after it.
	for (; moves & (moves - 1); moves &= moves - 1) {
		const int x = first_bit(moves);
		// x is cleared here, and y by the loop's step.
		moves &= moves - 1;
		const int y = first_bit(moves);
		const Lanes f = flip_lanes(x, PP, OO), g = flip_lanes(y, PP, OO);
		count(x, f);
		count(y, g);
	}
	if (moves) {
		const int x = first_bit(moves);
		count(x, flip_lanes(x, PP, OO));
	}
	s->moves += n_moves;
	s->min_mobility = lo;
	s->max_mobility = hi;
}

template <u64 AREA>
static void perft_walk(u64 P, u64 O, int d, PerftStats* s)
{
	// d == 1 counts the last ply alone. Ply 0 never reaches here, because both entry points return
	// early for ply < 1.
	if (d <= 2) {
		if (d == 2) perft_last_two<AREA>(P, O, s);
		else perft_leaf<AREA>(P, O, s);
		return;
	}
	u64 moves = get_moves(P, O) & AREA;
	if (moves == 0) {
		// A pass spends a ply; if neither side can move, the branch adds nothing.
		if (get_moves(O, P) & AREA) perft_walk<AREA>(O, P, d - 1, s);
		return;
	}
	do {
		const int x = first_bit(moves);
		const u64 f = flip(x, P, O);
		perft_walk<AREA>(O ^ f, P ^ (f | x_to_bit[x]), d - 1, s);
	} while (moves &= moves - 1);
}

PerftStats perft_count(const Board* board, int ply, int size)
{
	PerftStats s;
	perftstats_init(&s);
	if (ply < 1) return s;
	// A size of 6 restricts moves to the 6x6 mask; any other size uses the whole board.
	if (size == 6) perft_walk<BOARD_6X6>(board->player, board->opponent, ply, &s);
	else perft_walk<~0ULL>(board->player, board->opponent, ply, &s);
	return s;
}

struct GameHashEntry {
	Board board; // canonical image
	PerftStats stats;
	int depth;
};

struct GameHash {
	GameHashEntry* entry; // 2^n + 3: a bucket is 4 entries from its index
	u64 mask;
	long long h_tries;
	long long h_hits;
};

static void gamehash_init(GameHash* h, int n_bits)
{
	// Three extra entries let the bucket at the last index read four entries in bounds. With
	// n_bits 2, the size is 7 and index 3 reads entries 3 to 6.
	const u64 size = (1ULL << n_bits) + 3;
	h->entry = static_cast<GameHashEntry*>(std::calloc(size, sizeof(GameHashEntry)));
	if (h->entry == nullptr) FATAL_ERROR("perft", "Cannot allocate qperft hashtable.\n");
	// calloc leaves depth 0, which no lookup matches because all lookups are at depth 3 or more,
	// so empty entries never hit.
	for (u64 i = 0; i < size; ++i) h->entry[i].stats.min_mobility = 64;
	h->mask = (1ULL << n_bits) - 1;
	h->h_tries = h->h_hits = 0;
}

static void gamehash_free(GameHash* h)
{
	std::free(h->entry);
	h->entry = nullptr;
}

// Nodes with fewer than three plies left are cheaper to walk than to look
// up: the canonical image costs more than a leaf count.
template <u64 AREA>
static void count_games_walk(GameHash* h, u64 P, u64 O, int d, PerftStats* s)
{
	if (d < 3) {
		perft_walk<AREA>(P, O, d, s);
		return;
	}
	const Board b = {P, O};
	Board u;
	board_unique(&b, &u);
	GameHashEntry* e = h->entry + (position_hash(&u) & h->mask);
	++h->h_tries;
	// A hit needs both the same remaining depth and the same canonical board.
	for (int i = 0; i < 4; ++i)
		if (e[i].depth == d && board_equal(&e[i].board, &u)) {
			++h->h_hits;
			perftstats_merge(s, &e[i].stats);
			return;
		}

	PerftStats local;
	perftstats_init(&local);
	u64 moves = get_moves(P, O) & AREA;
	if (moves == 0) {
		if (get_moves(O, P) & AREA) count_games_walk<AREA>(h, O, P, d - 1, &local);
	} else {
		do {
			const int x = first_bit(moves);
			const u64 f = flip(x, P, O);
			count_games_walk<AREA>(h, O ^ f, P ^ (f | x_to_bit[x]), d - 1, &local);
		} while (moves &= moves - 1);
	}

	// The entry with the fewest counted moves, the cheapest to recount, is replaced.
	int victim = 0;
	for (int i = 1; i < 4; ++i)
		if (e[i].stats.moves < e[victim].stats.moves) victim = i;
	e[victim] = {u, local, d};
	perftstats_merge(s, &local);
}

static PerftStats count_games_run(GameHash* h, const Board* board, int ply, int size)
{
	PerftStats s;
	perftstats_init(&s);
	if (ply < 1) return s;
	if (size == 6) count_games_walk<BOARD_6X6>(h, board->player, board->opponent, ply, &s);
	else count_games_walk<~0ULL>(h, board->player, board->opponent, ply, &s);
	return s;
}

PerftStats count_games_count(const Board* board, int ply, int size, int n_bits)
{
	GameHash h;
	gamehash_init(&h, n_bits);
	const PerftStats s = count_games_run(&h, board, ply, size);
	gamehash_free(&h);
	return s;
}

static void print_line(int n)
{
	for (int i = 0; i < n; ++i) std::putchar('-');
	std::putchar('\n');
}

// Every table starts with the board, black to move, and its column heads.
static void print_table_head(const Board* board, const char* head, int width)
{
	board_print(board, BLACK, stdout);
	std::puts(head);
	print_line(width);
}

static void print_time_and_speed(long long row_ms, double total, long long total_ms, const char* unit)
{
	char speed[FORMAT_SCIENTIFIC_SIZE];
	time_print(row_ms, true, stdout);
	std::fputs(", ", stdout);
	// One millisecond is added so that a zero time does not divide by zero. The speed is
	// cumulative sequences over cumulative time.
	std::fputs(format_scientific(unit, speed, total / ((static_cast<double>(total_ms) + 1.0) / 1000.0)), stdout);
}

// The perft and count-games tables differ only in the hash table and in
// what follows the speed.
static void perft_table(const Board* board, int depth, int size, bool hashed)
{
	print_table_head(board, "\n  ply           moves        passes          wins         draws        losses    mobility        time   speed", 114);
	// The root counts as one sequence in the running total.
	u64 total = 1;
	long long total_ms = 0;
	for (int ply = 1; ply <= depth; ++ply) {
		const long long start = cpu_clock();
		// A fresh table is made for each ply, so the tries and hits printed belong to that ply
		// alone.
		GameHash h{};
		PerftStats s;
		if (hashed) {
			gamehash_init(&h, options.hash_table_size);
			s = count_games_run(&h, board, ply, size);
		} else {
			s = perft_count(board, ply, size);
		}
		const long long ms = cpu_clock() - start;
		total_ms += ms;
		// The first column, moves plus passes, is the number of sequences of that length.
		std::printf("  %2d, %15llu, %12llu, %12llu, %12llu, %12llu, ", ply, static_cast<unsigned long long>(s.moves + s.passes),
		            static_cast<unsigned long long>(s.passes), static_cast<unsigned long long>(s.wins),
		            static_cast<unsigned long long>(s.draws), static_cast<unsigned long long>(s.losses));
		std::printf("  %2d - %2d, ", s.min_mobility, s.max_mobility);
		total += s.moves + s.passes;
		if (hashed) {
			print_time_and_speed(ms, static_cast<double>(total), total_ms, "moves/s,");
			std::printf("  (h_tries = %lld, h_hits = %lld)\n", h.h_tries, h.h_hits);
			gamehash_free(&h);
		} else {
			print_time_and_speed(ms, static_cast<double>(total), total_ms, "N/s\n");
		}
		std::fflush(stdout);
		// A ply with no sequences has none deeper either.
		if (s.moves + s.passes == 0) break;
	}
	std::printf("Total %12llu\n", static_cast<unsigned long long>(total));
	print_line(114);
}

void perft(const Board* board, int depth)
{
	perft_table(board, depth, 8, false);
}

void count_games(const Board* board, int depth, int size)
{
	perft_table(board, depth, size, true);
}

void position_code(const Board* board, PositionCode* code)
{
	// Builds thirteen groups of five squares, each a base-3 number with digit 0 for player, 1 for
	// opponent and 2 for empty. The last group holds only squares 60 to 63. The largest value, 3^5
	// - 1 = 242, fits in a byte.
	for (int k = 0; k < 13; ++k) {
		int c = 0;
		for (int x = 5 * k; x < 5 * k + 5 && x < 64; ++x) {
			const u64 b = x_to_bit[x];
			c = 3 * c + ((board->player & b) ? 0 : (board->opponent & b) ? 1 : 2);
		}
		code->code[k] = static_cast<unsigned char>(c);
	}
}

u64 board_shape(const Board* board)
{
	// The occupied squares go in the player field, so boards with the same occupancy under any
	// symmetry give the same shape.
	const Board occupied = {board->player | board->opponent, 0};
	Board u;
	board_unique(&occupied, &u);
	return u.player;
}

static u64 shape_hash(u64 shape)
{
	u64 h = 0;
	// Takes one table value per byte of the shape and combines them by XOR.
	for (int k = 0; k < 8; ++k, shape >>= 8) h ^= hash_code_table[k][shape & 0xFF];
	return h;
}

// Walks every position `depth` moves deep (a pass uses no depth) and adds
// it to the set of positions or of shapes. Within one walk the remaining
// depth follows from the number of discs, so a cache of canonical boards
// is enough to skip subtrees already walked.
struct PositionCounter {
	Board* cache; // 2^n + 3: a bucket is 4 entries from its index
	u64 mask;
	u64 area;
	bool shapes;
	BucketSet<PositionCode> positions;
	BucketSet<u64> shape_set;
};

static u64 count_positions_walk(PositionCounter* c, const Board* b, int d)
{
	Board u;
	board_unique(b, &u);
	const u64 h = position_hash(&u);
	Board* e = c->cache + (h & c->mask);
	// A cached canonical board means this subtree was already walked in this run; returning 0
	// keeps it from being counted twice.
	for (int i = 0; i < 4; ++i)
		if (board_equal(&e[i], &u)) return 0;

	if (d == 0) {
		if (c->shapes) {
			const u64 shape = board_shape(&u);
			// At depth zero the result is 1 for a shape or position not yet in the set, and 0
			// otherwise.
			return bucketset_add(&c->shape_set, &shape, shape_hash(shape));
		}
		PositionCode code;
		position_code(&u, &code);
		return bucketset_add(&c->positions, &code, h);
	}

	u64 sum = 0;
	u64 moves = get_moves(b->player, b->opponent) & c->area;
	if (moves == 0) {
		if (get_moves(b->opponent, b->player) & c->area) {
			const Board passed = {b->opponent, b->player};
			// A pass keeps the same depth, unlike in perft.
			sum = count_positions_walk(c, &passed, d);
		}
	} else {
		do {
			const int x = first_bit(moves);
			const u64 f = flip(x, b);
			const Board child = {b->opponent ^ f, b->player ^ (f | x_to_bit[x])};
			sum += count_positions_walk(c, &child, d - 1);
		} while (moves &= moves - 1);
	}

	// The entry with the most empties is replaced.
	int victim = 0;
	for (int i = 1; i < 4; ++i)
		if (board_count_empties(&e[i]) > board_count_empties(&e[victim])) victim = i;
	e[victim] = u;
	return sum;
}

static u64 count_positions_run(const Board* board, int depth, int size, int n_bits, bool shapes)
{
	PositionCounter c{};
	const u64 entries = (1ULL << n_bits) + 3;
	c.cache = static_cast<Board*>(std::malloc(entries * sizeof(Board)));
	if (c.cache == nullptr) report_fatal("perft", "boardcache_init", __LINE__, "Cannot re-allocate board array.\n");
	for (u64 i = 0; i < entries; ++i) c.cache[i] = {~0ULL, ~0ULL}; // no real board has both masks full
	c.mask = (1ULL << n_bits) - 1;
	c.area = perft_area(size);
	c.shapes = shapes;
	if (shapes) bucketset_init(&c.shape_set, n_bits, "perft", "shapehash_init", "shapearray_append");
	else bucketset_init(&c.positions, n_bits, "perft", "positionhash_init", "positionarray_append");

	const u64 n = count_positions_walk(&c, board, depth);

	if (shapes) bucketset_free(&c.shape_set);
	else bucketset_free(&c.positions);
	std::free(c.cache);
	return n;
}

u64 count_positions_count(const Board* board, int depth, int size, int n_bits)
{
	return count_positions_run(board, depth, size, n_bits, false);
}

u64 count_shapes_count(const Board* board, int depth, int size, int n_bits)
{
	return count_positions_run(board, depth, size, n_bits, true);
}

static void positions_table(const Board* board, int depth, int size, bool shapes)
{
	print_table_head(board, "\n discs       nodes         total            time   speed", 58);
	u64 sum = 0;
	long long total_ms = 0;
	for (int d = 0; d <= depth; ++d) {
		const long long start = cpu_clock();
		// Each depth is counted by a fresh run from the root, with fresh tables.
		const u64 c = count_positions_run(board, d, size, options.hash_table_size, shapes);
		const long long ms = cpu_clock() - start;
		total_ms += ms;
		sum += c;
		// The disc column prints d + 4, the disc count for a walk that starts from four discs.
		std::printf("  %2d, %12llu, %12llu, ", d + 4, static_cast<unsigned long long>(c), static_cast<unsigned long long>(sum));
		print_time_and_speed(ms, static_cast<double>(sum), total_ms, "N/s\n");
		std::fflush(stdout);
	}
	print_line(58);
}

void count_positions(const Board* board, int depth, int size)
{
	positions_table(board, depth, size, false);
}

void count_shapes(const Board* board, int depth, int size)
{
	positions_table(board, depth, size, true);
}
