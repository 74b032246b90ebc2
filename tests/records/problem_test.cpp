/*
 * Tests board text parsing, reading and writing of problem lines, and printing of move lines.
 * problem_read is called repeatedly on one FILE. Each call consumes one line and returns
 * PROBLEM_NOTHING for a comment, a blank or a rejected line, PROBLEM_READ for a problem, and
 * PROBLEM_END at end of file.
 */
#include "engine/control/options.h"
#include "engine/records/problem.h"
#include "engine/search/root.h"
#include "tests/test_support.h"

#include <cstdio>
#include <fstream>

namespace {

// A rewound temporary file holding the text; the caller closes it.
FILE* text_file(const std::string& text)
{
	FILE* f = std::tmpfile();
	std::fputs(text.c_str(), f);
	std::rewind(f);
	return f;
}

const char* const START = "---------------------------OX------XO--------------------------- X";

TEST(BoardParseText, StrictSquaresThenTheSide)
{
	Board b;
	int colour;
	// The returned pointer lies past the side letter, so text after the board is left to the
	// caller.
	const char* end = board_parse_text((std::string(START) + "; rest").c_str(), &b, &colour);
	ASSERT_NE(end, nullptr);
	EXPECT_EQ(colour, BLACK);
	EXPECT_EQ(b.player, BOARD_INITIAL_PLAYER);
	EXPECT_EQ(board_parse_text("--------------------------OX------XO--------------------------- X", &b, &colour), nullptr) << "63 squares";
	EXPECT_EQ(board_parse_text("---------------------------OX------XO-------------------------?- X", &b, &colour), nullptr);
	EXPECT_EQ(board_parse_text("---------------------------OX------XO---------------------------", &b, &colour), nullptr) << "no side";
	// Spaces between squares are accepted, and a lower-case side letter is read as white, which
	// makes the O discs the player's.
	const std::string spaced = "- - - - - - - - - - - - - - - - - - - - - - - - - - - O X - - - - - - X O - - - - - - - - - - - - - - - - - - - - - - - - - - - o";
	ASSERT_NE(board_parse_text(spaced.c_str(), &b, &colour), nullptr);
	EXPECT_EQ(colour, WHITE);
	EXPECT_EQ(b.player, BOARD_INITIAL_OPPONENT);
}

TEST(ProblemRead, FieldsCommentsAndBadLines)
{
	FILE* f = text_file(std::string("% a comment\n\n") + START + "; F5:+18; D3:+12; +6;\n" + "not a board\n" + START +
	                    "; F5 +2;\n" + START + ";\n");
	Problem p;
	problem_init(&p);
	// The comment line returns nothing, but its text after '%' is kept in p.comment.
	EXPECT_EQ(problem_read(&p, f), PROBLEM_NOTHING);
	EXPECT_STREQ(p.comment, " a comment");
	EXPECT_EQ(problem_read(&p, f), PROBLEM_NOTHING);
	EXPECT_EQ(problem_read(&p, f), PROBLEM_READ);
	ASSERT_EQ(p.n_moves, 3);
	EXPECT_EQ(p.moves[0].move, 37);
	EXPECT_EQ(p.moves[1].score, 12);
	EXPECT_EQ(p.moves[2].move, NOMOVE);
	EXPECT_EQ(p.moves[2].score, 6);
	// best is 18, the F5 score, and not the trailing best-only +6, which becomes a NOMOVE entry.
	EXPECT_EQ(p.best, 18);
	EXPECT_EQ(problem_read(&p, f), PROBLEM_NOTHING);
	// "F5 +2" lacks the colon and is rejected with a warning; the line with only ';' is still
	// read, with its own warning.
	std::string err = capture_stderr([&] { capture_stdout([&] { EXPECT_EQ(problem_read(&p, f), PROBLEM_NOTHING); }); });
	EXPECT_NE(err.find("WARNING: missing score in"), std::string::npos);
	err = capture_stderr([&] { EXPECT_EQ(problem_read(&p, f), PROBLEM_READ); });
	EXPECT_NE(err.find("WARNING: missing best score in"), std::string::npos);
	EXPECT_EQ(problem_read(&p, f), PROBLEM_END);
	problem_free(&p);
	std::fclose(f);
}

TEST(ProblemWrite, WrittenForm)
{
	Problem p;
	problem_init(&p);
	int colour;
	board_parse_text(START, &p.board, &colour);
	p.player = colour;
	p.moves[0] = {37, 18};
	p.moves[1] = {PASS, -2};
	p.n_moves = 2;
	// A pass is written as PA; with no moves, only the best score is written.
	EXPECT_EQ(capture_stdout([&] { problem_write(&p, stdout); }), std::string(START) + "; F5:+18; PA:-2;\n");
	p.n_moves = 0;
	p.best = 6;
	EXPECT_EQ(capture_stdout([&] { problem_write(&p, stdout); }), std::string(START) + "; +6;\n");
}

TEST(LinePrint, WidthsAndSeparators)
{
	Line l;
	line_init(&l, BLACK);
	for (int x : {37, 43, 18}) line_push(&l, x);
	// Black moves first, so its moves are in lower case and white's in capitals. Width 20 with a
	// one-space separator gives the three moves padded to 17 characters.
	EXPECT_EQ(capture_stdout([&] { line_print(&l, 20, " ", stdout); }), "f5 D6 c3" + std::string(9, ' '));
	line_init(&l, WHITE);
	for (int x : {37, 43, 18, 19, 20, 21}) line_push(&l, x);
	// Width 10 with no separator shows four of the six moves, and a negative width gives the same
	// output.
	EXPECT_EQ(capture_stdout([&] { line_print(&l, 10, nullptr, stdout); }), "F5d6C3d3");
	EXPECT_EQ(capture_stdout([&] { line_print(&l, -10, nullptr, stdout); }), "F5d6C3d3");
	line_init(&l, WHITE);
	line_push(&l, 37);
	EXPECT_EQ(capture_stdout([&] { line_print(&l, 10, nullptr, stdout); }), "F5      ");
}

} // namespace
