// The transcript: set-up discs and numbered moves on the squares, and its
// text laid out line by line for the clipboard.
#include "frontend/files/transcript.h"

#include "tests/frontend/files/test_games.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mivaro;
using namespace mivaro::test_games;

namespace {

// One rank of text: the eight squares three characters apart, column c at index 3c, ending in a
// space.
const std::string EMPTY_RANK(26, ' ');

} // namespace

TEST(MivaroFileTranscript, TextAfterF5D6)
{
	const GameRecType rec = standard_game("f5d6").rec;
	//                         A  B  C  D  E  F  G  H
	const std::string expected = EMPTY_RANK + "\r" + EMPTY_RANK + "\r" + EMPTY_RANK + "\r"
	                             + "            o  x          \r"
	                             + "            x  o  1       \r"
	                             + "            2             \r"
	                             + EMPTY_RANK + "\r" + EMPTY_RANK + "\r"
	                             + "\r"
	                             + "f5d6\r";
	const std::string text = transcript_text(rec, '\r');
	EXPECT_EQ(text, expected);
	// Eight ranks of 27 characters with their line ends, a blank line and the final line end make
	// 218, plus two characters per move.
	EXPECT_EQ(text.size(), 218u + 2 * 2);
	std::string unix_text = expected;
	std::replace(unix_text.begin(), unix_text.end(), '\r', '\n');
	EXPECT_EQ(transcript_text(rec, '\n'), unix_text);
}

TEST(MivaroFileTranscript, OnlyMovesUpToTheCurrentPositionShow)
{
	Game game = standard_game("f5d6c3d3c4");
	// The current position keeps only f5, d6 and c3, so c4 must not appear.
	ASSERT_TRUE(back_game_to(game, 7));
	const std::string text = transcript_text(game.rec, '\n');
	EXPECT_EQ(text.size(), 218u + 2 * 3);
	// Index 217 skips the eight ranks and the blank line, leaving the move list.
	EXPECT_EQ(text.substr(217), "f5d6c3\n");
	const TranscriptCells cells = transcript_cells(game.rec);
	EXPECT_EQ(cells[square_of(3, 3)].move, 3);
	// d3 is a later move, so its square stays empty and unnumbered.
	EXPECT_EQ(cells[square_of(3, 4)].move, 0);
	EXPECT_EQ(cells[square_of(3, 4)].disc, EMPTY);
}

TEST(MivaroFileTranscript, PassesAreListedButNotNumbered)
{
	// Black plays c1, white must pass, then black plays f8.
	const GameRecType rec = forced_pass_game("c1--f8").rec;
	const TranscriptCells cells = transcript_cells(rec);
	const struct {
		int square;
		PieceType disc;
		int move;
	} expected[] = {
		{square_of(1, 1), BLACK, 0}, {square_of(1, 2), WHITE, 0}, {square_of(1, 3), BLACK, 1},
		{square_of(8, 6), BLACK, 2}, {square_of(8, 7), WHITE, 0}, {square_of(8, 8), BLACK, 0},
	};
	int shown = 0;
	// Four set-up discs plus the two moves; the pass marks no square.
	for (const TranscriptCell& cell : cells) shown += cell.disc != EMPTY;
	EXPECT_EQ(shown, 6);
	// b1 stays white even though c1 turns it over: cells keep the colour each disc was first
	// placed with.
	for (const auto& [square, disc, move] : expected) {
		EXPECT_EQ(cells[square].disc, disc) << square;
		EXPECT_EQ(cells[square].move, move) << square;
	}
	const std::string text = transcript_text(rec, '\n');
	EXPECT_EQ(text.substr(0, 27), "   x  o  1                \n");
	// 27 * 7 is the start of rank 8, where f8 carries 2 because the pass took no number.
	EXPECT_EQ(text.substr(27 * 7, 27), "                  2  o  x \n");
	EXPECT_EQ(text.substr(217), "c1--f8\n");
}

TEST(MivaroFileTranscript, WhiteToMoveNumbersWhitesMovesFirst)
{
	Game game;
	set_board(game.bopb);
	game.bopb.turn = WHITE;
	init_m_rec(game);
	play(game, "e3f5");
	const TranscriptCells cells = transcript_cells(game.rec);
	EXPECT_EQ(cells[square_of(3, 5)].disc, WHITE);
	// White moves first here, so e3 is numbered 1 and black's f5 is numbered 2.
	EXPECT_EQ(cells[square_of(3, 5)].move, 1);
	EXPECT_EQ(cells[square_of(5, 6)].disc, BLACK);
	EXPECT_EQ(cells[square_of(5, 6)].move, 2);
	EXPECT_EQ(transcript_text(game.rec, '\r').substr(217), "e3f5\r");
}
