// Pasting a move list: the moves are recorded as a person's from the
// current position until the first one that is not legal.
#include "frontend/files/paste.h"
#include "frontend/files/transcript.h"

#include "tests/frontend/files/test_games.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mivaro;
using namespace mivaro::test_games;

TEST(MivaroFilePaste, MovesUntilTheFirstIllegalOne)
{
	// The cases hold references to these functions, so they must outlive the table.
	const std::function<Game()> standard = [] { return standard_game(); };
	const std::function<Game()> forced_pass = [] { return forced_pass_game(); };
	const struct {
		const char* text;
		const std::function<Game()>& start;
		const char* moves;
	} cases[] = {
		{"1.f5 d6 2.c3", standard, "f5d6c3"},
		{"f5 a1", standard, "f5"},
		{"F5D6", standard, "f5d6"},
		{"f5f5", standard, "f5"},
		{"5f f55 d6", standard, "f5d6"},
		{"hello, world! i9 z0 5f", standard, ""},
		{"", standard, ""},
		{"c1 f8", forced_pass, "c1--f8"},
		// The move after the inserted pass is not legal: the pass stays.
		{"c1 a8", forced_pass, "c1--"},
	};
	for (const auto& [text, start, moves] : cases) {
		SCOPED_TRACE(text);
		Game game = start();
		const int before = game.rec.cur_idx;
		const int recorded = paste_moves(game, text);
		EXPECT_EQ(played(game.rec), moves);
		// The return value is the number of entries added, passes included: "c1 f8" gives 3, for
		// c1, the pass and f8.
		EXPECT_EQ(recorded, game.rec.cur_idx - before);
		for (int i = before; i < game.rec.cur_idx; ++i) {
			const MRec& entry = game.rec.moves[i];
			// A pass that paste inserts gets DEPTH_PERSON_FORCED and every other entry gets
			// DEPTH_PERSON; all of them get SCORE_PERSON.
			EXPECT_EQ(entry.depth, entry.line[0] == PASS ? DEPTH_PERSON_FORCED : DEPTH_PERSON);
			EXPECT_EQ(entry.score, SCORE_PERSON);
		}
		// The board is the position after them.
		Game replayed = game;
		// Replaying the record from its start must give the same board and side to move, so paste
		// kept board and record in step.
		ASSERT_TRUE(back_game_to(replayed, game.rec.cur_idx));
		EXPECT_TRUE(compare_board(replayed.bopb.board, game.bopb.board));
		EXPECT_EQ(replayed.bopb.turn, game.bopb.turn);
	}
}

TEST(MivaroFilePaste, ReplacesTheMovesAfterTheCurrentPosition)
{
	Game game = standard_game("f5d6c3");
	ASSERT_TRUE(back_game_to(game, 5));
	// From index 5, after f5, pasting f4 drops d6 and c3: last_idx stays 5 and the record ends at
	// 6.
	EXPECT_EQ(paste_moves(game, "f4"), 1);
	EXPECT_EQ(game.rec.last_idx, 5);
	EXPECT_EQ(played(game.rec), "f5f4");
	EXPECT_EQ(record_end(game.rec), 6);
}

TEST(MivaroFilePaste, TranscriptTextPastesBackAsItsGame)
{
	for (const Game& copied : {standard_game("f5d6c3d3c4"), forced_pass_game("c1--f8")}) {
		Game game = copied;
		ASSERT_TRUE(back_game_to(game, game.rec.start_idx));
		// The transcript, written with '\r' line ends, must paste back every move from start_idx
		// to cur_idx, for example 5 for f5d6c3d3c4.
		EXPECT_EQ(paste_moves(game, transcript_text(copied.rec, '\r')), copied.rec.cur_idx - copied.rec.start_idx);
		EXPECT_EQ(played(game.rec), played(copied.rec));
	}
}
