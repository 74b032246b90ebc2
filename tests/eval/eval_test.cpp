/*
 * Checks the evaluator against slow reference computations, using random weights written to a
 * temporary file and loaded once for the fixture's suite. features_from_board rebuilds each
 * feature index square by square, and the tests compare it with eval_build and with the
 * incremental play, pass and unplay updates over whole games. They also check that both colour
 * codings and all eight board symmetries give equal scores, that the packing map keeps each
 * group's layout, that eval_round rounds and clamps, and that the knowledge weights score full
 * boards by their disc difference. eval_close leaves the process without a table for later tests.
 */
#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/eval/eval.h"
#include "tests/test_support.h"
#include "tools/eval_file/eval_file_writer.h"
#include "tools/eval_file/knowledge.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace {

// The index of every feature computed square by square from the board,
// digit 0 being the side to move.
std::vector<int> features_from_board(const Board& b)
{
	// Lanes past EVAL_N_FEATURES stay zero.
	std::vector<int> lanes(EVAL_N_LANES, 0);
	for (int f = 0; f < EVAL_N_FEATURES; ++f) {
		int index = 0;
		for (int k = 0; k < eval_feature[f].n_squares; ++k) {
			const u64 bit = x_to_bit[eval_feature[f].square[k]];
			// Each square is one base-3 digit, with the first square most significant: side to
			// move 0, opponent 1, empty 2. Empty, player, opponent gives 2*9 + 0*3 + 1 = 19.
			index = 3 * index + ((b.player & bit) ? 0 : (b.opponent & bit) ? 1 : 2);
		}
		lanes[f] = index;
	}
	return lanes;
}

std::vector<int> lanes_of(const Eval& e)
{
	// Only the lane values are compared, not the player field.
	return std::vector<int>(e.feature, e.feature + EVAL_N_LANES);
}

// Random weights, written and loaded as the process's table.
class EvalTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		eval_close();
		EvalWeights w = eval_weights_zero();
		Random r;
		random_seed(&r, 5);
		for (auto& row : w.row)
			for (auto& v : row) v = static_cast<std::int16_t>(static_cast<int>(random_get(&r) % 801) - 400);
		path = make_temp_directory() + "/random.dat";
		ASSERT_TRUE(eval_file_write(path, w, false));
		// Closing first makes this file's table replace any earlier one, since one table serves
		// the whole process.
		eval_open(path.c_str());
	}
	static void TearDownTestSuite() { eval_close(); }
	static std::string path;
};
std::string EvalTest::path;

TEST(EvalLayout, GroupsPackToTheirSizes)
{
	// The map sends each row index of both colour halves (the second offset by EVAL_ROW_SIZE) to a
	// packed index. Each group must fill exactly its own packed range, with both halves giving the
	// same set, and mirroring twice must return the original entry. The caller frees the map.
	int* map = eval_packing_map();
	ASSERT_NE(map, nullptr);
	for (int g = 0; g < EVAL_N_GROUPS; ++g) {
		const EvalGroup& group = eval_group[g];
		std::set<int> own, swapped;
		for (int l = 0; l < group.size; ++l) {
			own.insert(map[group.row_offset + l]);
			swapped.insert(map[EVAL_ROW_SIZE + group.row_offset + l]);
			ASSERT_EQ(eval_group_mirror(g, eval_group_mirror(g, l)), l);
		}
		EXPECT_EQ(static_cast<int>(own.size()), group.packed_size) << group.name;
		EXPECT_EQ(swapped, own) << group.name;
		EXPECT_EQ(*own.begin(), group.packed_offset) << group.name;
		EXPECT_EQ(*own.rbegin(), group.packed_offset + group.packed_size - 1) << group.name;
	}
	std::free(map);
	EXPECT_EQ(eval_group[EVAL_N_GROUPS - 1].packed_offset + 1, EVAL_PACKED_SIZE);
	EXPECT_EQ(eval_group[EVAL_N_GROUPS - 1].row_offset + 1, EVAL_ROW_SIZE);
}

TEST(EvalLayout, FeaturesOfAGroupAreTheSameShapeTurned)
{
	// Symmetric boards read the same configurations, only in other features.
	for (const Board& b : random_positions(200, 41)) {
		// Taking the smaller of a configuration and its mirror folds mirror pairs together, so the
		// multiset of (group, configuration) stays the same under every symmetry.
		std::multiset<std::pair<int, int>> configs[8];
		for (int s = 0; s < 8; ++s) {
			Board image;
			board_symmetry(&b, s, &image);
			const std::vector<int> lanes = features_from_board(image);
			for (int f = 0; f < EVAL_N_FEATURES; ++f) {
				const int g = eval_feature[f].group;
				configs[s].insert({g, std::min(lanes[f], eval_group_mirror(g, lanes[f]))});
			}
			ASSERT_EQ(configs[s], configs[0]) << s;
		}
	}
}

TEST_F(EvalTest, BuildReadsEveryFeature)
{
	for (const Board& b : random_positions(300, 43)) {
		Eval e;
		eval_build(&e, &b);
		std::vector<int> expected = features_from_board(b);
		ASSERT_EQ(lanes_of(e), expected);
		// A fresh build codes the board's side to move as colour 0.
		EXPECT_EQ(e.player, 0);
	}
}

// Whole random games played with play, pass and unplay against fresh builds.
TEST_F(EvalTest, IncrementalUpdatesMatchFreshBuilds)
{
	Random r;
	random_seed(&r, 47);
	for (int game = 0; game < 200; ++game) {
		Board b;
		board_init(&b);
		Eval e;
		eval_build(&e, &b);
		std::vector<Move> played;
		std::vector<Eval> before;
		for (;;) {
			Eval fresh;
			// colour 0 is the side that was to move at the build
			const Board colour0_view = e.player == 0 ? b : Board{b.opponent, b.player};
			eval_build(&fresh, &colour0_view);
			ASSERT_EQ(lanes_of(e), lanes_of(fresh));
			Eval own;
			eval_build(&own, &b);
			// The score, however, must match a build from the current mover's point of view.
			ASSERT_EQ(eval_score(&e, board_count_empties(&b)), eval_score(&own, board_count_empties(&b)));

			u64 moves = get_moves(b.player, b.opponent);
			Move m;
			if (moves == 0) {
				if (!can_move(b.opponent, b.player)) break;
				// A pass has no square, and since eval_pass only switches sides it also undoes
				// itself when the game is taken back.
				m = {0, PASS, 0, 0, nullptr};
				before.push_back(e);
				eval_pass(&e);
			} else {
				// Clearing the k lowest set bits picks one legal move at random.
				for (u64 k = random_get(&r) % static_cast<u64>(bit_count(moves)); k; --k) moves &= moves - 1;
				board_get_move(&b, first_bit(moves), &m);
				before.push_back(e);
				eval_play(&e, &m);
			}
			board_play(&b, &m);
			played.push_back(m);
		}
		// Taking every move back restores each earlier state exactly.
		while (!played.empty()) {
			const Move m = played.back();
			played.pop_back();
			if (m.x == PASS) eval_pass(&e);
			else eval_unplay(&e, &m);
			ASSERT_EQ(lanes_of(e), lanes_of(before.back()));
			ASSERT_EQ(e.player, before.back().player);
			before.pop_back();
		}
		EXPECT_EQ(e.feature[46], 0);
		EXPECT_EQ(e.feature[47], 0);
	}
}

TEST_F(EvalTest, ScoreIsTheSameFromEitherColourAndUnderSymmetry)
{
	for (const Board& b : random_positions(300, 53)) {
		const int empties = board_count_empties(&b);
		Eval e;
		eval_build(&e, &b);
		const int score = eval_score(&e, empties);
		// The same position with the side to move coded as colour 1.
		const Board other = {b.opponent, b.player};
		Eval swapped;
		eval_build(&swapped, &other);
		// Building the swapped board and then passing puts colour 1 to move on the same position,
		// so the score must not change.
		eval_pass(&swapped);
		ASSERT_EQ(eval_score(&swapped, empties), score);
		ASSERT_EQ(eval_sum(&swapped, empties), eval_sum(&e, empties));
		for (int s = 1; s < 8; ++s) {
			Board image;
			board_symmetry(&b, s, &image);
			Eval ie;
			eval_build(&ie, &image);
			// The seven non-identity symmetries must all give the same sum.
			ASSERT_EQ(eval_sum(&ie, empties), eval_sum(&e, empties)) << s;
		}
	}
}

TEST_F(EvalTest, PassChangesOnlyThePlayer)
{
	Board b;
	board_init(&b);
	Eval e;
	eval_build(&e, &b);
	const Eval before = e;
	eval_pass(&e);
	EXPECT_EQ(lanes_of(e), lanes_of(before));
	EXPECT_EQ(e.player, 1);
	// The other side's row, as if the opponent were to move on this board.
	Eval opponent;
	const Board swapped = {b.opponent, b.player};
	eval_build(&opponent, &swapped);
	// Passing selects the other side's row, matching a build from the opponent's point of view.
	EXPECT_EQ(eval_sum(&e, 60), eval_sum(&opponent, 60));
}

TEST(EvalRound, RoundsHalvesAwayFromZeroAndClamps)
{
	// Sums are divided by 128 with halves away from zero and clamped to ±63. For example, 191
	// gives 1.49 and rounds to 1, -8000 gives -62.5 and rounds to -63, and 8128 gives 63.5, which
	// rounds to 64 and is clamped to 63.
	const int cases[][2] = {{64, 1},     {63, 0},     {-64, -1},   {-63, 0},      {0, 0},       {127, 1}, {128, 1},
	                        {191, 1},    {192, 2},    {-191, -1},  {-192, -2},    {8064, 63},   {8128, 63},
	                        {100000, 63}, {-8128, -63}, {-100000, -63}, {8127, 63}, {-7999, -62}, {-8000, -63}};
	for (const auto& c : cases) EXPECT_EQ(eval_round(c[0]), c[1]) << c[0];
}

TEST(EvalKnowledge, FullBoardsScoreTheirDiscDifference)
{
	eval_close();
	const std::string path = make_temp_directory() + "/knowledge.dat";
	ASSERT_TRUE(eval_file_write(path, eval_knowledge_weights(), false));
	eval_open(path.c_str());
	Random r;
	random_seed(&r, 3);
	for (int i = 0; i < 1000; ++i) {
		const u64 p = random_get(&r);
		// p and ~p cover all 64 squares, so the difference can reach ±64 and is expected clamped
		// to ±63.
		const Board full = {p, ~p};
		Eval e;
		eval_build(&e, &full);
		const int diff = bit_count(full.player) - bit_count(full.opponent);
		ASSERT_EQ(eval_score(&e, 0), std::clamp(diff, -63, 63));
	}
	// Owning a corner early is good, an X square next to an empty corner bad.
	Board b;
	board_init(&b);
	Eval start, corner, x_square;
	eval_build(&start, &b);
	// Bit 1 is a corner. Adding one disc leaves 59 empties, and the score must beat the start by
	// more than 3, or for the X square fall below it by more than 1.
	Board with_corner = {b.player | 1, b.opponent}, with_x = {b.player | x_to_bit[9], b.opponent};
	eval_build(&corner, &with_corner);
	eval_build(&x_square, &with_x);
	EXPECT_GT(eval_score(&corner, 59), eval_score(&start, 60) + 3);
	EXPECT_LT(eval_score(&x_square, 59), eval_score(&start, 60) - 1);
	// Leaves no table loaded, so later tests open their own.
	eval_close();
}

} // namespace
