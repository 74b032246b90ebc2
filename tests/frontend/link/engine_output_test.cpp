// The engine's lines as the communication thread reads them, laid out as
// vexo prints them.
#include "frontend/link/engine_output.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mivaro;

namespace {

// F5 is square_of(5, 6), row 5 and column 6, the square every announcement test below names.
const MoveType F5 = square_of(5, 6);

TEST(MivaroLinkOutput, AnnouncementGivesTheMove)
{
	// Only a line in the engine's own "Vexo plays" form gives a move; "PS" reads as PASS, and the
	// same move after "You play" gives NO_MOVE.
	EXPECT_EQ(announced_move("Vexo plays F5"), F5);
	EXPECT_EQ(announced_move("Vexo plays PS"), PASS);
	EXPECT_EQ(announced_move("You play F5"), NO_MOVE);
}

TEST(MivaroLinkOutput, SelectiveRowGivesItsDepth)
{
	// The selective column "12@73%" gives depth 12 with the percentage dropped, and "+08" gives
	// score 8; stat1 keeps the first four columns with shorter gaps and drops the last number,
	// while stat2 keeps the moves.
	const SearchReport r = parse_search_row("12@73%  +08        0:00.012         97613    8134417 e3 F6 d3", 20);
	EXPECT_EQ(r.themove.depth, 12);
	EXPECT_EQ(r.themove.score, 8);
	// Lower case e3 and d3 read like the upper case F6 between them, as square_of(3, 5) and
	// square_of(3, 4).
	EXPECT_EQ(r.themove.line[0], square_of(3, 5));
	EXPECT_EQ(r.themove.line[2], square_of(3, 4));
	EXPECT_EQ(r.themove.line[3], 0); // fewer than 18 moves leave the rest 0
	EXPECT_EQ(r.stat1, "12@73%  +08  0:00.012      97613");
	EXPECT_EQ(r.stat2, "e3 F6 d3");
}

TEST(MivaroLinkOutput, EndgameRowsAreExactOrBounds)
{
	const std::string exact = "   20   -04        0:01.000       1234567    1234567 a1";
	EXPECT_EQ(parse_search_row(exact, 44).themove.depth, DEPTH_EXACT);
	EXPECT_EQ(parse_search_row(exact, 44).themove.score, -4);
	std::string bound = exact;
	// Index 7 is the blank just before the score's sign; a '<' there turns the exact endgame depth
	// into DEPTH_BOUND.
	bound[7] = '<';
	EXPECT_EQ(parse_search_row(bound, 44).themove.depth, DEPTH_BOUND);
	// The same row with 40 as the second argument keeps its plain depth of 20 instead of
	// DEPTH_EXACT.
	EXPECT_EQ(parse_search_row(exact, 40).themove.depth, 20);
}

TEST(MivaroLinkOutput, BadNumbersReadAsZero)
{
	// A "book" row has no depth number, and its "+2" is not read as a score either.
	EXPECT_EQ(parse_search_row("book    +2 ", 10).themove.depth, 0);
	EXPECT_EQ(parse_search_row("book    +2 ", 10).themove.score, 0);
}

TEST(MivaroLinkOutput, LinesAreAssembledAcrossChunksAndCut)
{
	LineAssembler assembler;
	std::vector<std::string> lines;
	const auto keep = [&](std::string_view line) { lines.emplace_back(line); };
	// Nothing is passed on before a newline, and text after the last newline ("next") waits for
	// the following chunk.
	assembler.feed("Vexo pl", 7, keep);
	EXPECT_TRUE(lines.empty());
	assembler.feed("ays F5\nnext", 11, keep);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "Vexo plays F5");
	const std::string long_line(300, 'x');
	assembler.feed(long_line.data(), long_line.size(), keep);
	assembler.feed("\n", 1, keep);
	// The pending "next" joins the 300 x's, so the line of 304 characters is handed on cut to 255.
	EXPECT_EQ(lines.at(1).size(), 255u);
}

TEST(MivaroLinkOutput, AnnouncementCountsOnlyWhileThinking)
{
	TurnState state;
	OutputParser parser(state);
	state.st = SNoInp;
	// Outside SComThinking an announcement changes neither the state nor te.
	parser.line("Vexo plays F5");
	EXPECT_EQ(state.st, SNoInp);
	state.st = SComThinking;
	parser.line("Vexo plays F5");
	EXPECT_EQ(state.st, SComDone);
	EXPECT_EQ(state.te, F5);
}

TEST(MivaroLinkOutput, RowsCountOnlyInsideTheTable)
{
	TurnState state;
	OutputParser parser(state);
	const char* row = "   10   +08        0:00.012         97613    8134417 e3 F6";
	// A row that arrives before the dashed separator line of the table is ignored.
	parser.line(row);
	EXPECT_FALSE(state.stat_changed);
	parser.line("------+-----+--------------+-------------+----------+---");
	parser.line(row);
	EXPECT_TRUE(state.stat_changed);
	EXPECT_EQ(copy_report(state).themove.depth, 10);
}

} // namespace
