/*
 * Game tests build on play_random_game, which starts a game, records the position before each
 * move, advances the clock by 61 ticks, records the move with perf_and_rec_move and lets
 * set_n_turn prepare the next turn until pmovecnt turns negative. The tests then walk the record
 * with back_game_to, playback_step and undo, and compare the positions against the saved list.
 * Other tests check how a record is set up at the start, how illegal moves, a full record or a
 * damaged record are refused and leave the game unchanged, how the mover's clock is started, and
 * which end message is chosen.
 */
#include "frontend/model/game.h"
#include "frontend/model/turn.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace m = mivaro;

// The four centre squares, rows and columns 4 and 5.
const int D4 = m::square_of(4, 4), E4 = m::square_of(4, 5), D5 = m::square_of(5, 4), E5 = m::square_of(5, 5);

// Plays random legal moves (passes when forced) until the game ends,
// recording each with a distinct clock; returns the position before each
// move and the final one.
std::vector<m::Bopb> play_random_game(m::Game& game, std::mt19937& rng)
{
	std::vector<m::Bopb> positions;
	std::uint32_t now = 0;
	m::new_game(game, now);
	for (;;) {
		positions.push_back(game.bopb);
		// A negative pmovecnt marks the end of the game, and 0 a forced pass, which is then
		// recorded as PASS.
		if (game.pmovecnt < 0) return positions;
		int mv = m::PASS;
		if (game.pmovecnt > 0) {
			std::vector<int> legal;
			for (int sq = m::square_of(1, 1); sq <= m::square_of(8, 8); ++sq)
				if (m::m_examine(game.bopb, sq) > 0) legal.push_back(sq);
			EXPECT_EQ(static_cast<int>(legal.size()), game.pmovecnt);
			mv = legal[rng() % legal.size()];
		}
		// 61 ticks is just over one displayed second, so the clocks recorded in consecutive
		// entries differ.
		now += 61;
		m::update_time(game.clocks, now);
		EXPECT_TRUE(m::perf_and_rec_move(game, m::MRec{}, mv));
		// set_n_turn prepares the next turn, including the pmovecnt that the top of the loop
		// reads.
		m::set_n_turn(game, now);
	}
}

void expect_position(const m::Bopb& a, const m::Bopb& b)
{
	EXPECT_TRUE(m::compare_board(a.board, b.board));
	EXPECT_EQ(a.discs, b.discs);
	EXPECT_EQ(a.diff, b.diff);
	EXPECT_EQ(a.turn, b.turn);
}

TEST(MivaroModelGame, InitRecordAtStandardStart)
{
	m::Game game;
	m::set_board(game.bopb);
	m::init_m_rec(game);
	const auto& mv = game.rec.moves;
	// The four starting discs fill entries 0 to 3 with their colours, so the first move goes into
	// entry 4.
	EXPECT_EQ(game.rec.start_idx, 4);
	EXPECT_EQ(game.rec.last_idx, 4);
	EXPECT_EQ(game.rec.cur_idx, 4);
	EXPECT_EQ(mv[0].line[0], D4);
	EXPECT_EQ(mv[0].color, m::WHITE);
	EXPECT_EQ(mv[1].line[0], E4);
	EXPECT_EQ(mv[1].color, m::BLACK);
	EXPECT_EQ(mv[2].line[0], D5);
	EXPECT_EQ(mv[2].color, m::BLACK);
	EXPECT_EQ(mv[3].line[0], E5);
	EXPECT_EQ(mv[3].color, m::WHITE);
	EXPECT_EQ(m::record_end(game.rec), 4);

	game.bopb.turn = m::WHITE;
	// With white to move from the start, a PASS entry is put at 4, so recording starts at 5, and
	// back_to_start_position again leaves white to move.
	m::init_m_rec(game);
	EXPECT_EQ(game.rec.start_idx, 5);
	EXPECT_EQ(game.rec.moves[4].line[0], m::PASS);
	ASSERT_TRUE(m::back_to_start_position(game));
	EXPECT_EQ(game.bopb.turn, m::WHITE);
	EXPECT_EQ(game.bopb.discs, 4);
}

TEST(MivaroModelGame, RecordsMovesAndRefusesIllegalOnes)
{
	m::Game game;
	m::new_game(game, 0);
	EXPECT_EQ(game.pmovecnt, 4);
	EXPECT_EQ(game.te, m::NO_MOVE);
	const m::Game before = game;
	// In order: a1 flips nothing, D4 is occupied, a pass is refused while black has moves, and 99
	// is no square.
	EXPECT_FALSE(m::perf_and_rec_move(game, m::MRec{}, m::square_of(1, 1)));
	EXPECT_FALSE(m::perf_and_rec_move(game, m::MRec{}, D4));
	EXPECT_FALSE(m::perf_and_rec_move(game, m::MRec{}, m::PASS)); // black can move
	EXPECT_FALSE(m::perf_and_rec_move(game, m::MRec{}, 99));
	EXPECT_EQ(game.rec.cur_idx, before.rec.cur_idx);
	expect_position(game.bopb, before.bopb);

	m::MRec report;
	report.depth = 12;
	report.score = 3;
	// line[0] of the report is replaced by the move played, and the rest of the line, the depth
	// and the score are copied; the entry's clock is black's 120 ticks.
	report.line = {0, m::square_of(4, 6), m::square_of(3, 6)};
	game.clocks.bwtick = {120, 0};
	ASSERT_TRUE(m::perf_and_rec_move(game, report, m::square_of(5, 6)));
	const m::MRec& entry = game.rec.moves[4];
	EXPECT_EQ(entry.line[0], m::square_of(5, 6));
	EXPECT_EQ(entry.line[1], m::square_of(4, 6));
	EXPECT_EQ(entry.color, m::BLACK);
	EXPECT_EQ(entry.depth, 12);
	EXPECT_EQ(entry.score, 3);
	EXPECT_EQ(entry.clock, 120);
	// last_idx names the last entry, while cur_idx and record_end point one past it.
	EXPECT_EQ(game.rec.last_idx, 4);
	EXPECT_EQ(game.rec.cur_idx, 5);
	EXPECT_EQ(m::record_end(game.rec), 5);
	EXPECT_EQ(game.bopb.turn, m::WHITE);
}

// Replaying every prefix of random games gives back each position on the
// way, and replaying the whole record the final one, with the clocks.
TEST(MivaroModelGame, GoingBackAndForth)
{
	std::mt19937 rng(11);
	for (int g = 0; g < 200; ++g) {
		m::Game game;
		const std::vector<m::Bopb> positions = play_random_game(game, rng);
		const int start = game.rec.start_idx, end = m::record_end(game.rec);
		// The positions list holds the start and the final position, one more than the number of
		// moves.
		ASSERT_EQ(end - start + 1, static_cast<int>(positions.size()));
		ASSERT_EQ(end, game.rec.last_idx + 1);
		const m::Bopb final_position = game.bopb;

		ASSERT_TRUE(m::back_game_to(game, game.rec.last_idx + 1));
		expect_position(game.bopb, final_position);

		ASSERT_TRUE(m::playback_step(game, m::Playback::first));
		expect_position(game.bopb, positions[0]);
		// Going back to the first position also resets both clocks to zero.
		EXPECT_EQ(game.clocks.bwtick, (std::array<std::int32_t, 2>{0, 0}));
		EXPECT_FALSE(m::playback_step(game, m::Playback::back));
		for (int n = start + 1; n <= end; ++n) {
			ASSERT_TRUE(m::playback_step(game, m::Playback::forward));
			ASSERT_EQ(game.rec.cur_idx, n);
			expect_position(game.bopb, positions[n - start]);
			// The record keeps passes, so it alternates colours, and an entry's index parity picks
			// the clock it is shown on.
			EXPECT_EQ(game.clocks.bwtick[(n - 1) % 2], game.rec.moves[n - 1].clock);
		}
		EXPECT_FALSE(m::playback_step(game, m::Playback::forward));
		for (int n = end - 1; n >= start; --n) {
			ASSERT_TRUE(m::playback_step(game, m::Playback::back));
			expect_position(game.bopb, positions[n - start]);
		}
		// Targets beyond the end or before the start are refused, and cur_idx stays at start.
		EXPECT_FALSE(m::back_game_to(game, end + 1));
		EXPECT_FALSE(m::back_game_to(game, start - 1));
		EXPECT_EQ(game.rec.cur_idx, start);
	}
}

// A new move played from an earlier position cuts off the later entries.
TEST(MivaroModelGame, MoveAfterGoingBackCutsOffTheRest)
{
	m::Game game;
	std::mt19937 rng(5);
	play_random_game(game, rng);
	// Back to the position after one move; set_n_turn refreshes the turn before the first legal
	// square from a1 upward is played.
	ASSERT_TRUE(m::back_game_to(game, game.rec.start_idx + 1));
	m::set_n_turn(game, 0);
	int mv = m::square_of(1, 1);
	while (m::m_examine(game.bopb, mv) == 0) ++mv;
	ASSERT_TRUE(m::perf_and_rec_move(game, m::MRec{}, mv));
	// The new move becomes the last entry, so forward replay has nothing left.
	EXPECT_EQ(game.rec.last_idx, game.rec.start_idx + 1);
	EXPECT_EQ(m::record_end(game.rec), game.rec.start_idx + 2);
	EXPECT_FALSE(m::playback_step(game, m::Playback::forward));
}

TEST(MivaroModelGame, UndoReturnsBeforeThePersonsMove)
{
	m::Game game;
	m::new_game(game, 0);
	EXPECT_FALSE(m::undo(game));
	const m::Bopb start = game.bopb;
	// undo_to marks where the person's move begins; undo returns there past the reply and clears
	// the mark to -1.
	game.undo_to = game.rec.cur_idx; // a person plays f5
	ASSERT_TRUE(m::perf_and_rec_move(game, m::MRec{}, m::square_of(5, 6)));
	ASSERT_TRUE(m::perf_and_rec_move(game, m::MRec{}, m::square_of(6, 6))); // the reply f6
	ASSERT_TRUE(m::undo(game));
	expect_position(game.bopb, start);
	EXPECT_EQ(game.rec.cur_idx, 4);
	EXPECT_EQ(game.undo_to, -1);
	EXPECT_FALSE(m::undo(game));
	// The taken-back moves stay in the record for replay.
	ASSERT_TRUE(m::playback_step(game, m::Playback::forward));
	EXPECT_EQ(game.bopb.board[m::square_of(5, 6)], m::BLACK);
}

TEST(MivaroModelGame, FullRecordRefusesMoves)
{
	m::Game game;
	m::new_game(game, 0);
	// cur_idx at RECORD_SIZE leaves no room for one more entry.
	game.rec.cur_idx = m::RECORD_SIZE;
	const m::Bopb before = game.bopb;
	EXPECT_FALSE(m::perf_and_rec_move(game, m::MRec{}, m::square_of(5, 6)));
	expect_position(game.bopb, before);
	EXPECT_EQ(game.rec.cur_idx, m::RECORD_SIZE);
}

// Damaged records, as a file could hold them, are refused with the game
// left as it was.
TEST(MivaroModelGame, DamagedRecordsAreRefused)
{
	m::Game good;
	std::mt19937 rng(3);
	play_random_game(good, rng);
	ASSERT_TRUE(m::back_game_to(good, good.rec.start_idx + 10));

	auto expect_refused = [&](auto damage) {
		// Each damage is applied to a copy of the good game; replaying to the end must fail with
		// the position, cur_idx and clocks as they were.
		m::Game game = good;
		damage(game.rec);
		const m::Game before = game;
		EXPECT_FALSE(m::back_game_to(game, game.rec.last_idx + 1));
		expect_position(game.bopb, before.bopb);
		EXPECT_EQ(game.rec.cur_idx, before.rec.cur_idx);
		EXPECT_EQ(game.clocks.bwtick, before.clocks.bwtick);
	};
	// 9 is a border cell, 100 is off the board, 3 is no colour, the start indexes lie outside the
	// record, D4 is already taken, a pass is played where moves exist, and last_idx lies past the
	// record.
	expect_refused([](m::GameRecType& rec) { rec.moves[0].line[0] = 9; });
	expect_refused([](m::GameRecType& rec) { rec.moves[1].line[0] = 100; });
	expect_refused([](m::GameRecType& rec) { rec.moves[2].color = 3; });
	expect_refused([](m::GameRecType& rec) { rec.start_idx = 200; });
	expect_refused([](m::GameRecType& rec) { rec.start_idx = -3; });
	expect_refused([](m::GameRecType& rec) { rec.moves[rec.start_idx + 5].line[0] = D4; });
	expect_refused([](m::GameRecType& rec) { rec.moves[rec.start_idx + 5].line[0] = m::PASS; });
	expect_refused([](m::GameRecType& rec) { rec.last_idx = 500; });
}

TEST(MivaroModelGame, TurnSwitchStartsTheMoversClock)
{
	m::Game game;
	m::new_game(game, 1000);
	game.clocks.bwtick = {300, 450};
	ASSERT_TRUE(m::perf_and_rec_move(game, m::MRec{}, m::square_of(5, 6)));
	// After black's f5, white has 3 moves; white's clock of 450 runs from tick 2000, so at tick
	// 2060 it reads 450 + 60 = 510.
	EXPECT_EQ(m::set_n_turn(game, 2000), 3);
	EXPECT_EQ(game.clocks.dturn, m::WHITE);
	EXPECT_EQ(game.clocks.dtick, 450);
	EXPECT_EQ(game.clocks.svtick, 2000u);
	EXPECT_EQ(m::update_time(game.clocks, 2060), 510);
	EXPECT_EQ(game.clocks.bwtick[1], 510);
	EXPECT_EQ(game.clocks.bwtick[0], 300);
}

TEST(MivaroModelGame, EndMessages)
{
	struct Case {
		int black, white;
		bool human_black, human_white;
		int message;
	};
	const Case cases[] = {
		{40, 24, true, false, 5},  {40, 24, false, true, 7}, {40, 24, true, true, 5},
		{40, 24, false, false, 5}, {24, 40, true, false, 7}, {24, 40, false, true, 6},
		{24, 40, true, true, 6},   {32, 32, true, false, 8}, {32, 32, false, true, 8},
	};
	for (const Case& c : cases) {
		m::Game game;
		m::empty_board(game.bopb);
		int sq = m::square_of(1, 1);
		// The discs go from a1 upward, with is_square skipping the border cells, black first and
		// then white, so 40 + 24 fills the board.
		auto put = [&](int n, m::PieceType piece) {
			for (; n > 0; ++sq) {
				if (!m::is_square(sq)) continue;
				game.bopb.board[sq] = piece;
				--n;
			}
		};
		put(c.black, m::BLACK);
		put(c.white, m::WHITE);
		game.rec.human_black = c.human_black;
		game.rec.human_white = c.human_white;
		m::init_m_rec(game);
		EXPECT_EQ(m::set_n_turn(game, 0), -1);
		// 5 is black ahead, 6 white ahead and 8 a draw, while 7 is given when only one side is
		// human and that side lost.
		EXPECT_EQ(m::end_message(game), c.message) << c.black << " " << c.white;
	}
}

} // namespace
