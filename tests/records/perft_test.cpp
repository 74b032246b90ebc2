#include "engine/board/get_moves.h"
#include "engine/records/move_hash.h"
#include "engine/records/perft.h"
#include "tests/test_support.h"

#include <set>

namespace {

const u64 SEQUENCES[] = {4, 12, 56, 244, 1396, 8200, 55092, 390216, 3005288};

TEST(Perft, InitialPositionPliesOneToNine)
{
	Board b;
	board_init(&b);
	for (int ply = 1; ply <= 9; ++ply) {
		for (const PerftStats& s : {perft_count(&b, ply, 8), count_games_count(&b, ply, 8, 14)}) {
			EXPECT_EQ(s.moves + s.passes, SEQUENCES[ply - 1]) << ply;
			EXPECT_EQ(s.passes, ply == 9 ? 24u : 0u) << ply;
			EXPECT_EQ(s.wins + s.draws + s.losses, 0u) << ply;
		}
	}
	const PerftStats first = perft_count(&b, 1, 8);
	EXPECT_EQ(first.min_mobility, 4);
	EXPECT_EQ(first.max_mobility, 4);
}

// The hashed count must agree with the plain walk everywhere, including
// positions with passes and finished games near the leaves.
TEST(Perft, HashedCountAgreesWithPlainWalk)
{
	const auto positions = random_positions(60, 99);
	for (size_t i = 0; i < positions.size(); i += 3) {
		const Board& b = positions[i];
		const int ply = board_count_empties(&b) < 12 ? 6 : 4;
		const PerftStats a = perft_count(&b, ply, 8), h = count_games_count(&b, ply, 8, 10);
		EXPECT_EQ(a.moves, h.moves);
		EXPECT_EQ(a.passes, h.passes);
		EXPECT_EQ(a.wins, h.wins);
		EXPECT_EQ(a.draws, h.draws);
		EXPECT_EQ(a.losses, h.losses);
		EXPECT_EQ(a.min_mobility, h.min_mobility);
		EXPECT_EQ(a.max_mobility, h.max_mobility);
	}
}

TEST(Perft, PassesCountAsSequencesAndFinishedGamesEndTheTable)
{
	Board pass;
	ASSERT_EQ(board_set(&pass, "XO------ -------- -------- -------- -------- -------- -------- -------- O"), WHITE);
	PerftStats s = perft_count(&pass, 1, 8);
	EXPECT_EQ(s.moves, 0u);
	EXPECT_EQ(s.passes, 1u);
	s = perft_count(&pass, 2, 8);
	EXPECT_EQ(s.moves, 1u); // black's c1 after the pass

	Board over = {0x000000000000000FULL, 0x00000000000000F0ULL}; // a full first row: 4-4
	s = perft_count(&over, 1, 8);
	EXPECT_EQ(s.moves + s.passes, 0u);
	EXPECT_EQ(s.draws, 1u);
	EXPECT_EQ(perft_count(&over, 3, 8).draws, 0u) << "a finished game has no deeper sequences";

	const std::string table = capture_stdout([&] { perft(&over, 5); });
	EXPECT_NE(table.find("   1,               0,            0,            0,            1,            0,    0 -  0, "), std::string::npos);
	EXPECT_EQ(table.find("   2, "), std::string::npos);
	EXPECT_NE(table.find("Total            1\n"), std::string::npos);
}

TEST(CountPositions, FirstPliesAndPasses)
{
	Board b;
	board_init(&b);
	const u64 expected[] = {1, 1, 3, 14, 60, 322};
	for (int d = 0; d < 6; ++d) EXPECT_EQ(count_positions_count(&b, d, 8, 12), expected[d]) << d;
	EXPECT_EQ(count_shapes_count(&b, 0, 8, 12), 1u);
	EXPECT_EQ(count_shapes_count(&b, 1, 8, 12), 1u);

	// A pass uses no depth: the position after white's pass and black's c1.
	Board pass;
	ASSERT_EQ(board_set(&pass, "XO------ -------- -------- -------- -------- -------- -------- -------- O"), WHITE);
	EXPECT_EQ(count_positions_count(&pass, 1, 8, 10), 1u);
	EXPECT_EQ(count_positions_count(&pass, 2, 8, 10), 0u);

	Board over = {0x000000000000000FULL, 0x00000000000000F0ULL}; // a full first row: 4-4
	EXPECT_EQ(count_positions_count(&over, 0, 8, 10), 1u);
	EXPECT_EQ(count_positions_count(&over, 1, 8, 10), 0u);
}

// Distinct canonical positions two plies deep, counted by brute force.
TEST(CountPositions, AgreesWithASetOfCanonicalBoards)
{
	Board b;
	board_init(&b);
	std::set<std::pair<u64, u64>> level = {{b.player, b.opponent}}, shapes;
	for (int d = 1; d <= 4; ++d) {
		std::set<std::pair<u64, u64>> next;
		for (auto [p, o] : level) {
			for (u64 moves = reference_moves(p, o); moves; moves &= moves - 1) {
				const int x = first_bit(moves);
				const u64 f = reference_flip(x, p, o);
				Board child = {o ^ f, p ^ (f | x_to_bit[x])}, u;
				board_unique(&child, &u);
				next.insert({u.player, u.opponent});
			}
		}
		level = next;
		shapes.clear();
		for (auto [p, o] : level) {
			Board s = {p, o};
			shapes.insert({board_shape(&s), 0});
		}
		EXPECT_EQ(count_positions_count(&b, d, 8, 10), level.size()) << d;
		EXPECT_EQ(count_shapes_count(&b, d, 8, 10), shapes.size()) << d;
	}
}

TEST(Perft, SixBySixNeverPlaysOnTheBorder)
{
	Board b;
	board_init(&b);
	// From every position reached on the small board, the walk only offers
	// inner squares; the tables differ from the full board from ply 5 on.
	EXPECT_EQ(perft_count(&b, 4, 6).moves, 244u);
	EXPECT_LT(perft_count(&b, 6, 6).moves, 8200u);
	EXPECT_EQ(count_games_count(&b, 8, 6, 12).moves + count_games_count(&b, 8, 6, 12).passes,
	          perft_count(&b, 8, 6).moves + perft_count(&b, 8, 6).passes);
	Board edge = {0x0000000000000200ULL, 0x0000000000000400ULL}; // b2 ours, c2 theirs: d2 inside, and a2-h2 row
	EXPECT_EQ(perft_count(&edge, 1, 6).moves, 1u);
	EXPECT_EQ(bit_count(get_moves(edge.player, edge.opponent)), 1);
	Board corner = {0x0000000000000001ULL, 0x0000000000000200ULL}; // a1 ours, b2 theirs: c3 is inside
	EXPECT_EQ(perft_count(&corner, 1, 6).moves, 1u);
	Board out = {0x0000000000000002ULL, 0x0000000000000200ULL}; // b1 ours (outside), b2 theirs: b3 inside
	EXPECT_EQ(perft_count(&out, 1, 6).moves, 1u);
	Board border = {0x0000000000000400ULL, 0x0000000000000200ULL}; // c2 ours, b2 theirs: a2 is outside
	EXPECT_EQ(perft_count(&border, 1, 6).moves, 0u);
}

TEST(PositionCode, BaseThreeDigits)
{
	Board b;
	board_init(&b);
	PositionCode code;
	position_code(&b, &code);
	// d4 (27) is the opponent's, e4 (28) ours: byte 5 holds squares 25-29.
	EXPECT_EQ(code.code[0], 242); // five empty squares: 22222 in base 3
	EXPECT_EQ(code.code[5], 2 * 81 + 2 * 27 + 1 * 9 + 0 * 3 + 2);
	EXPECT_EQ(code.code[12], 80); // four empty squares
}

TEST(EstimateAndMobility, RunAndPrint)
{
	Board b;
	board_init(&b);
	const std::string estimate = capture_stdout([&] { estimate_games(&b, 200); });
	EXPECT_NE(estimate.find(" 1: 4.000000e+00 +/- 0.000000e+00; \n"), std::string::npos) << estimate;
	EXPECT_NE(estimate.find(" 2: 1.200000e+01 +/- 0.000000e+00; \n"), std::string::npos);
	EXPECT_NE(estimate.find("Total "), std::string::npos);

	const std::string mobility = capture_stdout([&] { seek_mobility(&b, 0); });
	EXPECT_EQ(mobility, "") << "no time, no walk";
	const std::string found = capture_stdout([&] { seek_mobility(&b, 1); });
	EXPECT_NE(found.find(" after "), std::string::npos);
}

} // namespace

namespace {

TEST(MoveHash, PairsAreSeenOnceInAnyOrientation)
{
	MoveHash hash;
	movehash_init(&hash, 8);
	Board b;
	board_init(&b);
	EXPECT_TRUE(movehash_append(&hash, &b, 37));  // f5
	EXPECT_FALSE(movehash_append(&hash, &b, 37));
	// The key is the move under the one canonical symmetry, so the other
	// first moves of the symmetric start are pairs of their own.
	for (int x : {19, 26, 44}) EXPECT_TRUE(movehash_append(&hash, &b, x)) << x;
	Board rotated;
	board_symmetry(&b, 5, &rotated);
	EXPECT_FALSE(movehash_append(&hash, &rotated, symmetry_square(37, 5)));
	EXPECT_TRUE(movehash_append(&hash, &b, PASS));
	Board other = {b.opponent, b.player};
	EXPECT_TRUE(movehash_append(&hash, &other, 37));
	movehash_delete(&hash);
}

} // namespace
