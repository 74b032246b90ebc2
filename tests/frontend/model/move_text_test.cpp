/*
 * Tests convert squares to text and back, read typed moves, format two-digit numbers and map board
 * pixels to squares. Text is the column letter 'a' to 'h' followed by the row digit, while reading
 * also accepts upper case, reversed order and PASS spellings.
 */
#include "frontend/model/move_text.h"

#include <gtest/gtest.h>

namespace {

namespace m = mivaro;

TEST(MivaroModelMoveText, SquaresBothWays)
{
	for (int row = 1; row <= 8; ++row) {
		for (int column = 1; column <= 8; ++column) {
			const int sq = m::square_of(row, column);
			const std::string text = m::mv_to_str(sq);
			const std::string expected{static_cast<char>('a' + column - 1), static_cast<char>('0' + row)};
			ASSERT_EQ(text, expected);
			EXPECT_EQ(m::text_to_mv(text), sq);
			std::string upper = text;
			upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
			EXPECT_EQ(m::text_to_mv(upper), sq);
			// Digit first, as in "5f", reads the same.
			EXPECT_EQ(m::text_to_mv(std::string{text[1], text[0]}), sq);
		}
	}
	// a1 is 10 and h8 is 80; the border numbers 9, 18, 81 and 90 below write "--".
	EXPECT_EQ(m::mv_to_str(10), "a1");
	EXPECT_EQ(m::mv_to_str(80), "h8");
}

TEST(MivaroModelMoveText, NonSquaresWriteDashes)
{
	for (int mv : {int{m::PASS}, int{m::NO_MOVE}, 9, 18, 81, 90, 100, -50})
		EXPECT_EQ(m::mv_to_str(mv), "--") << mv;
}

TEST(MivaroModelMoveText, ReadingTexts)
{
	struct Case {
		const char* text;
		int mv;
	};
	// The last letter and digit found count, and a 'p' anywhere gives PASS, as in "f5p".
	const Case cases[] = {
		{"f5", m::square_of(5, 6)},
		{" F5\n", m::square_of(5, 6)},
		{"5f", m::square_of(5, 6)},
		{"a1h8", m::square_of(8, 8)}, // the last letter and digit count
		{"pa", m::PASS},
		{"PS", m::PASS},
		{"f5p", m::PASS},
		{"i9", m::NO_MOVE},
		{"f9", m::NO_MOVE},
		{"f0", m::NO_MOVE},
		{"z5", m::NO_MOVE},
		{"--", m::NO_MOVE},
		{"", m::NO_MOVE},
		{"5", m::NO_MOVE},
		{"e", m::NO_MOVE},
	};
	for (const Case& c : cases) EXPECT_EQ(m::text_to_mv(c.text), c.mv) << c.text;
	// Only the given length is read.
	EXPECT_EQ(m::text_to_mv(std::string_view("f5p", 2)), m::square_of(5, 6));
}

TEST(MivaroModelMoveText, TwoDigit)
{
	EXPECT_EQ(m::two_digit(0), " 0");
	EXPECT_EQ(m::two_digit(9), " 9");
	EXPECT_EQ(m::two_digit(10), "10");
	EXPECT_EQ(m::two_digit(64), "64");
	EXPECT_EQ(m::two_digit(99), "99");
	// Only the last two digits are kept and the sign is dropped: 105 gives " 5" and -42 gives
	// "42".
	EXPECT_EQ(m::two_digit(105), " 5");
	EXPECT_EQ(m::two_digit(-3), " 3");
	EXPECT_EQ(m::two_digit(-42), "42");
}

TEST(MivaroModelMoveText, PointsOnTheBoard)
{
	// Cells are 34 pixels wide after a 16-pixel margin: x gives the column and y the row, so (204,
	// 170) gives (188/34 + 1, 154/34 + 1) = column 6, row 5.
	EXPECT_EQ(m::pos_to_mv(34, 34), m::square_of(1, 1));
	EXPECT_EQ(m::pos_to_mv(16, 16), m::square_of(1, 1));
	EXPECT_EQ(m::pos_to_mv(15, 34), m::NO_MOVE);
	EXPECT_EQ(m::pos_to_mv(34 * 8 + 15, 34 * 8 + 15), m::square_of(8, 8));
	EXPECT_EQ(m::pos_to_mv(34 * 8 + 16, 34), m::NO_MOVE);
	EXPECT_EQ(m::pos_to_mv(34, 34 * 8 + 16), m::NO_MOVE);
	EXPECT_EQ(m::pos_to_mv(34 * 6, 34 * 5), m::square_of(5, 6));
	EXPECT_EQ(m::pos_to_mv(-20, 34), m::NO_MOVE);
	EXPECT_EQ(m::pos_to_mv(34, -40), m::NO_MOVE);
}

} // namespace
