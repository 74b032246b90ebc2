/*
 * Checks the engine's searches against an independent plain alpha-beta solver and covers the edge
 * cases of the root. minimax gives exact endgame values, which are compared with the full search,
 * the null-window solver and the last-move scorer. SearchTest loads the evaluation weights and a
 * small hash once per suite and creates a fresh Search for each test; solve() sets the board and
 * level and then runs search_go. Other tests cover stop requests, the level table, node-clock
 * timing, PV exactness in the pv table and guessed PVs after a fail low.
 */
#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/search/endgame.h"
#include "engine/search/root.h"
#include "tests/test_support.h"

#include <thread>

namespace {

// Exact value by plain alpha-beta: no tables, no ordering, no tricks.
int minimax(u64 P, u64 O, int alpha, int beta, bool passed = false)
{
	u64 moves = get_moves(P, O);
	// With no move for either side the game is over. board_solve scores the final position from
	// the opponent's side, so the value is negated.
	if (moves == 0) {
		if (passed) {
			const Board b = {O, P};
			return -board_solve(&b, 64 - bit_count(P | O));
		}
		// A single pass swaps the sides and negates the window. The flag records that one pass has
		// happened, so a second one ends the game.
		return -minimax(O, P, -beta, -alpha, true);
	}
	int best = -SCORE_INF;
	// moves &= moves - 1 clears the lowest set bit, so each legal square is visited once.
	for (; moves; moves &= moves - 1) {
		const int x = first_bit(moves);
		const u64 f = flip(x, P, O);
		// The child swaps the sides: the opponent loses the flipped discs, and the mover gains
		// them plus the square played.
		const int s = -minimax(O ^ f, P ^ (f | x_to_bit[x]), -beta, -alpha);
		if (s > best) {
			best = s;
			if (s > alpha) alpha = s;
			// Beta cutoff: once alpha reaches beta no further move can change the result.
			if (alpha >= beta) break;
		}
	}
	return best;
}

int exact(const Board& b)
{
	return minimax(b.player, b.opponent, -SCORE_INF, SCORE_INF);
}

class SearchTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		saved = options;
		options.hash_table_size = 16;
		options.verbose = 0;
		level_init();
		eval_open(VEXO_DATA_DIR "/eval.dat");
	}
	static void TearDownTestSuite() { options = saved; }
	void SetUp() override { search_init(&search); }
	void TearDown() override { search_release(&search); }

	void solve(const Board& b, int level = 60)
	{
		search_set_board(&search, &b, BLACK);
		search_set_level(&search, level, search.n_empties);
		search.options.verbosity = 0;
		search_go(&search);
	}
	static Options saved;
	Search search;
};
Options SearchTest::saved;

// Draws 2000 + 40n random positions and keeps the first n with lo..hi empties. The larger pool
// makes room for narrow empty ranges.
std::vector<Board> positions_with_empties(int n, int lo, int hi, u64 seed)
{
	std::vector<Board> out;
	for (const Board& b : random_positions(2000 + 40 * n, seed)) {
		const int e = board_count_empties(&b);
		if (lo <= e && e <= hi && static_cast<int>(out.size()) < n) out.push_back(b);
	}
	return out;
}

TEST_F(SearchTest, SolvesRandomEndgamesExactly)
{
	int checked = 0;
	for (const Board& b : positions_with_empties(400, 8, 13, 101)) {
		solve(b);
		const int expected = exact(b);
		ASSERT_EQ(search.result->score, expected) << board_count_empties(&b);
		// The move reported reaches that score.
		const int x = search.result->move;
		if (x == PASS) {
			EXPECT_EQ(-minimax(b.opponent, b.player, -SCORE_INF, SCORE_INF), expected);
		} else if (x != NOMOVE) {
			const u64 f = flip(x, b.player, b.opponent);
			EXPECT_EQ(-minimax(b.opponent ^ f, b.player ^ (f | x_to_bit[x]), -SCORE_INF, SCORE_INF), expected);
		}
		++checked;
	}
	// Guards against the sample yielding too few positions to be meaningful.
	EXPECT_GT(checked, 300);
}

TEST_F(SearchTest, NullWindowSolverAgreesWithMinimax)
{
	for (const Board& b : positions_with_empties(300, 1, 12, 103)) {
		const int v = exact(b);
		search_set_board(&search, &b, BLACK);
		search.stop = RUNNING;
		for (const int alpha : {v - 1, v, v - 2, v + 1}) {
			// A null window needs alpha + 1 within [-64, 64], so alpha must lie in [-64, 63].
			if (alpha < -64 || alpha > 63) continue;
			const int s = NWS_endgame(&search, alpha);
			// Above the true value the solver must fail high with a score over alpha; otherwise it
			// must fail low with a score at most alpha.
			if (v > alpha) ASSERT_GT(s, alpha) << alpha << " " << v;
			else ASSERT_LE(s, alpha) << alpha << " " << v;
		}
	}
}

TEST_F(SearchTest, LastMoveScores)
{
	// One empty square (a1) that neither side can take: it goes to the leader.
	Board b = {0xFFFFFFFFFFFFFFFEULL & ~0x0303ULL, 0x0302ULL};
	EXPECT_EQ(score_last_move(-64, 0, &b), exact(b));
	for (const Board& p : positions_with_empties(2000, 1, 1, 107)) {
		int x = first_bit(~(p.player | p.opponent));
		// An alpha of -65 lies below every possible score, so the returned value is the exact one.
		ASSERT_EQ(score_last_move(-65, x, &p), exact(p));
	}
}

TEST_F(SearchTest, FinishedGameAndForcedPass)
{
	// Four discs each and 56 empty squares with no move for either side: the game is over at 0.
	// The reported depth equals the empties.
	const Board over = {0x000000000000000FULL, 0x00000000000000F0ULL};
	solve(over);
	EXPECT_EQ(search.result->move, NOMOVE);
	EXPECT_EQ(search.result->score, 0);
	EXPECT_EQ(search.result->selectivity, 5);
	EXPECT_EQ(search.result->depth, 56);

	Board pass;
	// board_set returns the side to move given at the end of the string, here white.
	ASSERT_EQ(board_set(&pass, "XO------ -------- -------- -------- -------- -------- -------- -------- O"), WHITE);
	solve(pass);
	EXPECT_EQ(search.result->move, PASS);
	EXPECT_EQ(search.result->score, exact(pass));
}

TEST_F(SearchTest, MidgameSearchReturnsALegalMoveAtEveryLevel)
{
	for (const Board& b : positions_with_empties(8, 30, 50, 109)) {
		for (int level : {1, 4, 8, 12}) {
			solve(b, level);
			const int x = search.result->move;
			ASSERT_TRUE((get_moves(b.player, b.opponent) & x_to_bit[x]) || (x == PASS && board_must_pass(&b))) << x;
			EXPECT_GE(search.result->score, -64);
			EXPECT_LE(search.result->score, 64);
		}
	}
}

TEST_F(SearchTest, DepthZeroPlaysARandomLegalMoveRepeatably)
{
	Board b;
	board_init(&b);
	int first = -1;
	for (int run = 0; run < 3; ++run) {
		// Reseeding before every run is what lets the random level-0 move repeat.
		random_seed(&search.random, 12345);
		solve(b, 0);
		const int x = search.result->move;
		EXPECT_TRUE(get_moves(b.player, b.opponent) & x_to_bit[x]);
		if (first < 0) first = x;
		EXPECT_EQ(x, first);
	}
}

TEST_F(SearchTest, StopFromAnotherThreadReturnsAtOnceWithALegalMove)
{
	solve_start_and_stop(&search, 200);
	Board b;
	board_init(&b);
	EXPECT_EQ(search.stop, STOP_USER);
	EXPECT_TRUE(get_moves(b.player, b.opponent) & x_to_bit[search.result->move]);
}

// A stop read before the search it aims at has begun (a "ping" right
// after "go") stops it as it starts; once the protocol has taken the stop
// line, searches run again.
TEST_F(SearchTest, AStopPendingBeforeTheSearchBeginsStopsItAtOnce)
{
	Board b;
	board_init(&b);
	// The pending stop makes the first search end as it begins. Clearing it lets the next search
	// run to STOP_DONE.
	search.stop_pending = true;
	search_set_board(&search, &b, BLACK);
	search.options.depth = 60;
	search.options.selectivity = 5;
	search.options.verbosity = 0;
	search_go(&search);
	EXPECT_EQ(search.stop, STOP_USER);
	EXPECT_TRUE(get_moves(b.player, b.opponent) & x_to_bit[search.result->move]);
	search.stop_pending = false;
	search.options.depth = 4;
	search_go(&search);
	EXPECT_EQ(search.stop, STOP_DONE);
}

TEST(SearchLevels, TableAndTime)
{
	level_init();
	EXPECT_EQ(level_table[0][30].depth, 0);
	EXPECT_EQ(level_table[5][10].depth, 10);
	EXPECT_EQ(level_table[5][11].depth, 5);
	EXPECT_EQ(level_table[21][24].selectivity, 5);
	EXPECT_EQ(level_table[21][25].selectivity, 3);
	EXPECT_EQ(level_table[21][31].depth, 21);
	EXPECT_EQ(level_table[40][34].selectivity, 5);
	EXPECT_EQ(level_table[40][35].selectivity, 4);
	EXPECT_EQ(level_table[40][40].selectivity, 3);
	EXPECT_EQ(level_table[40][49].selectivity, 0);
	EXPECT_EQ(level_table[40][50].depth, 40);
	EXPECT_EQ(level_table[60][50].depth, 50);

	EXPECT_EQ(solvable_depth(-1, 1), 14);
	EXPECT_TRUE(is_solving_depth(20, 20));
	EXPECT_TRUE(is_solving_depth(12, 20));
	EXPECT_FALSE(is_solving_depth(12, 21));
}

} // namespace

namespace {

TEST_F(SearchTest, ShallowDepthsGiveEveryRootMoveAnExactScore)
{
	for (const Board& b : positions_with_empties(5, 20, 40, 113)) {
		solve(b, 6);
		// Widens the stability bounds by 2 on each side and pushes bounds beyond ±62 out to ±64.
		// Each root move's exact score must equal its search score clamped to that range.
		const int low = search.stability_bound.lower < -62 ? -64 : search.stability_bound.lower - 2;
		const int high = search.stability_bound.upper > 62 ? 64 : search.stability_bound.upper + 2;
		// move[0] heads the linked list, so iteration starts at its successor.
		for (const Move* m = search.movelist.move[0].next; m; m = m->next) {
			const Bound& bound = search.result->bound[m->x];
			EXPECT_EQ(bound.lower, bound.upper) << m->x;
			EXPECT_EQ(bound.lower, std::clamp(m->score, low, high)) << m->x;
		}
	}
}

TEST_F(SearchTest, NodeClockMakesRunsRepeatable)
{
	// With the node clock, time is derived from nodes, so two identical runs report the same time.
	// For example, 25000 nodes at 1000 per millisecond give 25.
	options.nps = 1000.0; // nodes per millisecond
	const Board b = positions_with_empties(1, 30, 30, 127)[0];
	long long time[2];
	unsigned long long nodes[2];
	for (int run = 0; run < 2; ++run) {
		search_release(&search);
		search_init(&search);
		solve(b, 10);
		time[run] = search.result->time;
		nodes[run] = search.result->n_nodes;
	}
	options.nps = 0.0;
	EXPECT_EQ(time[0], time[1]);
	EXPECT_EQ(nodes[0], nodes[1]);
	EXPECT_EQ(time[0], static_cast<long long>(nodes[0] / 1000));
}

TEST_F(SearchTest, PrincipalVariationMustBeStoredExactly)
{
	const Board b = positions_with_empties(1, 12, 12, 131)[0];
	solve(b);
	const int x = search.result->move;
	EXPECT_TRUE(pv_is_exact(&search, x, search.n_empties));
	// An inexact entry on the line makes it fail.
	Board child = b;
	Move m;
	board_get_move(&child, x, &m);
	board_play(&child, &m);
	// A wide, non-exact bound stored for the position after the best move breaks the exactness of
	// the line.
	hash_inject(&search.pv_table, &child, position_hash(&child), 60, 5, -10, 10, NOMOVE);
	EXPECT_FALSE(pv_is_exact(&search, x, search.n_empties));
}

} // namespace

namespace {

TEST_F(SearchTest, GuessedPrincipalVariationsAreLegalLines)
{
	for (const Board& b : positions_with_empties(6, 12, 14, 137)) {
		const int v = exact(b);
		// beta = v + 6 must not exceed 64, so values above 58 are skipped.
		if (v > 58) continue;
		search.options.guess_pv = true;
		// A window set above the true value forces the root to fail low while a PV is still
		// guessed.
		options.alpha = v + 2;
		options.beta = v + 6;
		solve(b);
		// The global window is restored right away so that later tests search with the full range.
		options.alpha = -64;
		options.beta = 64;
		EXPECT_LE(search.result->score, v + 2) << "a fail low";
		const Line& pv = search.result->pv;
		EXPECT_GT(pv.n_moves, 1);
		Board p = b;
		for (int i = 0; i < pv.n_moves; ++i) {
			const int x = pv.move[i];
			if (x == PASS) {
				ASSERT_TRUE(board_must_pass(&p));
				board_pass(&p);
			} else {
				ASSERT_TRUE(get_moves(p.player, p.opponent) & x_to_bit[x]) << i;
				Move m;
				board_get_move(&p, x, &m);
				board_play(&p, &m);
			}
		}
	}
}

} // namespace
