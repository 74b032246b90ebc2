/*
 * Tests converting between move text and square numbers, and parse_move, which reads a move off a
 * text, checks it on a board and returns where the text goes on.
 */
#include "engine/board/move.h"
#include "tests/test_support.h"

namespace {

TEST(MoveText, StringToCoordinate)
{
	// f5 is 37 (row 4 × 8 + column 5). A P@ or @ prefix is skipped and anything after the two
	// characters is ignored, but a leading space gives NOMOVE.
	const struct {
		const char* text;
		int x;
	} cases[] = {
	    {"f5", 37}, {"F5", 37}, {"P@f5", 37}, {"p@F5", 37}, {"@f5", 37}, {"f5xyz", 37}, {"a1", 0}, {"h8", 63},
	    {"pa", PASS}, {"PS", PASS}, {"pass", PASS}, {"Pa", PASS}, {"@@@@", PASS}, {"p@@@", PASS}, {"i1", NOMOVE},
	    {"a9", NOMOVE}, {"a0", NOMOVE}, {"", NOMOVE}, {"@@", NOMOVE}, {"@", NOMOVE}, {"f", NOMOVE}, {"5f", NOMOVE},
	    {" f5", NOMOVE}, {"\xff\xfe", NOMOVE},
	};
	for (const auto& c : cases) EXPECT_EQ(string_to_coordinate(c.text), c.x) << c.text;
	EXPECT_EQ(string_to_coordinate(nullptr), NOMOVE);
}

TEST(MoveText, MoveToStringAndPrint)
{
	const struct {
		int x, colour;
		const char* text;
		const char* printed;
	} cases[] = {
	    {37, BLACK, "F5", "F5"}, {37, WHITE, "f5", "f5"}, {PASS, BLACK, "PA", "PS"}, {PASS, WHITE, "pa", "ps"},
	    {NOMOVE, BLACK, "--", "--"}, {NOMOVE, WHITE, "--", "--"}, {66, WHITE, "??", "??"}, {-1, BLACK, "??", "??"},
	};
	for (const auto& c : cases) {
		char text[3];
		EXPECT_STREQ(move_to_string(c.x, c.colour, text), c.text);
		EXPECT_EQ(capture_stdout([&] { move_print(c.x, c.colour, stdout); }), c.printed);
	}
}

TEST(ParseMove, AcceptsLegalMovesAndReturnsTheTextAfterThem)
{
	Board b;
	board_init(&b);
	Move m;
	// Leading spaces are skipped, and the returned pointer sits just after the move.
	const char* text = "  f5d6";
	const char* next = parse_move(text, &b, &m);
	EXPECT_EQ(m.x, 37);
	EXPECT_EQ(m.flipped, x_to_bit[36]);
	EXPECT_STREQ(next, "d6");

	next = parse_move("P@f5 d6", &b, &m);
	EXPECT_EQ(m.x, 37);
	EXPECT_STREQ(next, " d6");
}

TEST(ParseMove, RejectsIllegalMovesAndLeavesTheTextUnchanged)
{
	Board b;
	board_init(&b);
	// From the opening, d4 is taken, a1 flips nothing and a pass is not allowed; each gives NOMOVE
	// with no flips and the text back unchanged.
	for (const char* text : {"d4", "a1", "pa", "zz", "", "@@@@"}) {
		Move m;
		EXPECT_EQ(parse_move(text, &b, &m), text) << text;
		EXPECT_EQ(m.x, NOMOVE) << text;
		EXPECT_EQ(m.flipped, 0u) << text;
	}
}

TEST(ParseMove, PassWhenTheSideToMoveMustPass)
{
	Board b;
	ASSERT_EQ(board_set(&b, "XO------ -------- -------- -------- -------- -------- -------- -------- O"), WHITE);
	Move m;
	// A pass is read when written; a square is refused, reported as a pass so
	// that a game reader can pass and read the move again for the other side.
	for (const char* text : {"pa", "PS", "pass", "@@@@"}) {
		EXPECT_STREQ(parse_move(text, &b, &m), "") << text;
		EXPECT_EQ(m.x, PASS) << text;
	}
	const char* text = "c1";
	EXPECT_EQ(parse_move(text, &b, &m), text);
	EXPECT_EQ(m.x, PASS);
}

} // namespace
