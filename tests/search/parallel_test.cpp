// The parallel search gives the single-threaded scores, stops every helper
// on request, and leaves no thread behind.
#include "engine/board/get_moves.h"
#include "engine/control/options.h"
#include "engine/search/root.h"
#include "engine/search/ybwc.h"
#include "tests/test_support.h"

#include <thread>

namespace {

// Sets up global options once for the whole suite and restores them afterwards, so the tests below
// share the same hash size and evaluation weights.
class ParallelTest : public testing::Test {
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

	// Gets its depth and selectivity from the level and the board's empty count. It returns the
	// root score of a full search with black to move.
	int solve(Search* search, const Board& b, int level)
	{
		search_set_board(search, &b, BLACK);
		search_set_level(search, level, search->n_empties);
		search->options.verbosity = 0;
		search_go(search);
		return search->result->score;
	}
	static Options saved;
};
Options ParallelTest::saved;

// Keeps the first n of 4000 random positions whose empty count lies in [lo, hi], so it may return
// fewer than n.
std::vector<Board> positions(int n, int lo, int hi, u64 seed)
{
	std::vector<Board> out;
	for (const Board& b : random_positions(4000, seed)) {
		const int e = board_count_empties(&b);
		if (lo <= e && e <= hi && static_cast<int>(out.size()) < n) out.push_back(b);
	}
	return out;
}

TEST_F(ParallelTest, ExactScoresMatchOneThread)
{
	Search one, many;
	search_init(&one);
	search_init(&many);
	for (const int tasks : {2, 4, 8}) {
		search_set_task_number(&many, tasks);
		// Each thread count draws its own positions from seed 200 + tasks, for example 202 for two
		// tasks.
		for (const Board& b : positions(tasks == 2 ? 60 : 40, 12, 18, 200 + tasks)) {
			// Wiping both tables makes each result depend only on the board, not on entries left
			// from the previous position.
			search_wipe_tables(&one);
			search_wipe_tables(&many);
			ASSERT_EQ(solve(&many, b, 60), solve(&one, b, 60)) << tasks << " tasks, board " << std::hex << b.player << " " << b.opponent;
			const int x = many.result->move;
			EXPECT_TRUE((get_moves(b.player, b.opponent) & x_to_bit[x]) || x == PASS);
			// n_child at 0 shows that no helper is still attached after search_go returns.
			EXPECT_EQ(many.n_child, 0) << "every helper has returned";
		}
	}
	search_release(&one);
	search_release(&many);
}

TEST_F(ParallelTest, HelpersCountTheirNodesAndStopWithTheRoot)
{
	Search search;
	search_init(&search);
	search_set_task_number(&search, 2);
	solve_start_and_stop(&search, 300);
	EXPECT_EQ(search.stop, STOP_USER);
	EXPECT_EQ(search.n_child, 0);
	EXPECT_GT(search.child_nodes, 0u) << "helpers worked and their nodes reached the root";
	// The reported node count is the root's own nodes plus those the helpers sent back.
	EXPECT_EQ(search.result->n_nodes, search.n_nodes + search.child_nodes);
	search_release(&search);
}

TEST_F(ParallelTest, OneTaskCreatesNoThreadAndPoolsComeAndGo)
{
	Search search;
	search_init(&search);
	search_set_task_number(&search, 1);
	EXPECT_FALSE(search.allow_node_splitting);
	EXPECT_EQ(search.tasks->n_idle, 0);
	// Cycles through 1 to 4 tasks 200 times so that pools are created and released repeatedly.
	for (int i = 0; i < 200; ++i) search_set_task_number(&search, 1 + i % 4);
	search_release(&search);
}

} // namespace
