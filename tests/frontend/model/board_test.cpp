#include "frontend/model/board.h"
#include "frontend/model/turn.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace m = mivaro;

// Engine square x is column x mod 8 and row x div 8, counted from a1.
int to_model(int x) { return m::square_of(x / 8 + 1, x % 8 + 1); }

Board to_engine(const m::Bopb& bopb)
{
	u64 mover = 0, other = 0;
	for (int x = 0; x < 64; ++x) {
		const m::PieceType piece = bopb.board[to_model(x)];
		if (piece == bopb.turn) mover |= x_to_bit[x];
		else if (piece == (bopb.turn ^ 3)) other |= x_to_bit[x];
	}
	return {mover, other};
}

u64 model_moves(const m::Bopb& bopb)
{
	u64 moves = 0;
	for (int x = 0; x < 64; ++x)
		if (m::m_examine(bopb, to_model(x)) > 0) moves |= x_to_bit[x];
	return moves;
}

void expect_same(const m::Bopb& a, const m::Bopb& b)
{
	EXPECT_TRUE(m::compare_board(a.board, b.board));
	EXPECT_EQ(a.board, b.board);
	EXPECT_EQ(a.discs, b.discs);
	EXPECT_EQ(a.diff, b.diff);
	EXPECT_EQ(a.turn, b.turn);
}

TEST(MivaroModelBoard, StartPosition)
{
	m::Bopb b;
	m::set_board(b);
	EXPECT_EQ(b.board[m::square_of(4, 4)], m::WHITE);
	EXPECT_EQ(b.board[m::square_of(4, 5)], m::BLACK);
	EXPECT_EQ(b.board[m::square_of(5, 4)], m::BLACK);
	EXPECT_EQ(b.board[m::square_of(5, 5)], m::WHITE);
	EXPECT_EQ(b.discs, 4);
	EXPECT_EQ(b.diff, 0);
	EXPECT_EQ(b.turn, m::BLACK);
	int borders = 0;
	for (int cell = 0; cell < m::BOARD_CELLS; ++cell) borders += b.board[cell] == m::BORDER;
	EXPECT_EQ(borders, m::BOARD_CELLS - 64);
	Board engine;
	board_init(&engine);
	const Board model = to_engine(b);
	EXPECT_TRUE(board_equal(&engine, &model));
}

TEST(MivaroModelBoard, IllegalMoveChangesNothing)
{
	m::Bopb b;
	m::set_board(b);
	const m::Bopb before = b;
	EXPECT_EQ(m::m_perform(b, m::square_of(1, 1)), 0);      // flips nothing
	EXPECT_EQ(m::m_perform(b, m::square_of(4, 4)), 0);      // occupied
	EXPECT_EQ(m::m_perform(b, 9), 0);                       // a border cell
	EXPECT_EQ(m::m_perform(b, 91), 0);
	EXPECT_EQ(m::m_perform(b, -1), 0);
	expect_same(b, before);
	EXPECT_TRUE(b.stack.empty());
	EXPECT_EQ(m::m_examine(b, m::square_of(4, 4)), 0);
	EXPECT_EQ(m::m_examine(b, 200), 0);
}

TEST(MivaroModelBoard, PassAndTakeBack)
{
	m::Bopb b;
	m::set_board(b);
	m::perform_move(b, m::square_of(5, 6)); // f5
	const m::Bopb before = b;
	EXPECT_EQ(m::m_perform(b, m::PASS), 0);
	EXPECT_EQ(b.turn, before.turn ^ 3);
	EXPECT_EQ(b.diff, -before.diff);
	EXPECT_EQ(b.board, before.board);
	EXPECT_TRUE(m::m_takeback(b));
	expect_same(b, before);
	EXPECT_EQ(b.stack, before.stack);
}

TEST(MivaroModelBoard, StackLayoutAndTakeBackOnEmptyStack)
{
	m::Bopb b;
	m::set_board(b);
	EXPECT_FALSE(m::m_takeback(b));
	EXPECT_EQ(m::perform_move(b, m::square_of(5, 6)), 1); // f5 flips e5
	const std::vector<std::int8_t> expected{m::square_of(5, 5), m::square_of(5, 6), 1};
	EXPECT_EQ(b.stack, expected);
	EXPECT_EQ(b.discs, 5);
	EXPECT_EQ(b.diff, -3);
	EXPECT_EQ(b.turn, m::WHITE);
	// A game move keeps only itself on the stack.
	EXPECT_EQ(m::perform_move(b, m::square_of(6, 4)), 1); // d6 flips d5
	EXPECT_EQ(b.stack.size(), 3u);
}

TEST(MivaroModelBoard, CountMovesCases)
{
	m::Bopb b;
	m::Random r;
	m::set_board(b);
	EXPECT_EQ(m::count_p_move(b, r, 1).count, 4);
	EXPECT_EQ(m::count_p_move(b, r, 1).preselected, m::NO_MOVE);

	// Black's only move is c1 (b1 white, a1 black).
	m::empty_board(b);
	b.board[m::square_of(1, 1)] = m::BLACK;
	b.board[m::square_of(1, 2)] = m::WHITE;
	auto one = m::count_p_move(b, r, 1);
	EXPECT_EQ(one.count, 1);
	EXPECT_EQ(one.preselected, m::square_of(1, 3));
	EXPECT_EQ(b.discs, 2);
	EXPECT_EQ(b.diff, 0);

	// White to move has none while black has c1: a forced pass.
	b.turn = m::WHITE;
	auto pass = m::count_p_move(b, r, 1);
	EXPECT_EQ(pass.count, 0);
	EXPECT_EQ(pass.preselected, m::PASS);
	EXPECT_EQ(b.turn, m::WHITE);

	b.board[m::square_of(1, 2)] = m::BLACK;
	auto over = m::count_p_move(b, r, 1);
	EXPECT_EQ(over.count, -1);
	EXPECT_EQ(over.preselected, m::NO_MOVE);
	EXPECT_EQ(b.diff, -2);
}

// The draws made while counting depend on the seed and on the number of
// empty squares only.
TEST(MivaroModelBoard, RandomDrawsFollowSeedAndEmpties)
{
	m::Bopb b;
	m::Random r1, r2;
	m::set_board(b);
	m::set_bw_total_diff(b, r1, -13356);
	m::random_seed(r2, -13356);
	for (int i = 0; i < 60; ++i) m::random_draw(r2);
	EXPECT_EQ(m::random_draw(r1), m::random_draw(r2));
	m::set_bw_total_diff(b, r1, 7);
	m::set_bw_total_diff(b, r2, 7);
	EXPECT_EQ(r1.state, r2.state);
}

// Thousands of random games played on the model and on the engine's board
// side by side: the same legal moves, flips, passes and end of game, and
// every move taken back again restores each earlier position exactly.
TEST(MivaroModelBoard, MatchesEngineOnRandomGames)
{
	std::mt19937_64 rng(2024);
	m::Random r;
	int passes = 0, early_ends = 0;
	for (int game = 0; game < 3000; ++game) {
		m::Bopb b;
		m::set_board(b);
		Board engine;
		board_init(&engine);
		std::vector<m::Bopb> history;
		for (;;) {
			const Board model = to_engine(b);
			ASSERT_TRUE(board_equal(&engine, &model));
			const u64 moves = get_moves(engine.player, engine.opponent);
			ASSERT_EQ(model_moves(b), moves);
			const m::MoveCount count = m::count_p_move(b, r, game);
			ASSERT_EQ(b.discs, bit_count(engine.player | engine.opponent));
			ASSERT_EQ(b.diff, bit_count(engine.player) - bit_count(engine.opponent));
			history.push_back(b);
			if (board_is_game_over(&engine)) {
				ASSERT_EQ(count.count, -1);
				early_ends += b.discs < 64;
				break;
			}
			if (moves == 0) {
				++passes;
				ASSERT_EQ(count.count, 0);
				ASSERT_EQ(count.preselected, m::PASS);
				ASSERT_EQ(m::m_perform(b, m::PASS), 0);
				board_pass(&engine);
				continue;
			}
			ASSERT_EQ(count.count, bit_count(moves));
			if (count.count == 1) {
				ASSERT_EQ(count.preselected, to_model(first_bit(moves)));
			}
			const int x = nth_bit(moves, static_cast<int>(rng() % bit_count(moves)));
			Move move;
			board_get_move(&engine, x, &move);
			ASSERT_EQ(m::m_perform(b, to_model(x)), bit_count(move.flipped));
			board_play(&engine, &move);
		}
		// history ends with the final position; take back every move.
		history.pop_back();
		while (!history.empty()) {
			ASSERT_TRUE(m::m_takeback(b));
			const m::Bopb& earlier = history.back();
			ASSERT_EQ(b.board, earlier.board);
			ASSERT_EQ(b.discs, earlier.discs);
			ASSERT_EQ(b.diff, earlier.diff);
			ASSERT_EQ(b.turn, earlier.turn);
			history.pop_back();
		}
		ASSERT_TRUE(b.stack.empty());
	}
	// The games did reach the rarer cases.
	EXPECT_GT(passes, 100);
	EXPECT_GT(early_ends, 10);
}

} // namespace
