/*
 * Checks the text the book shows for its numbers: evaluations in tenths, values past 100 as a
 * signed result, and line counts shortened.
 */
#include "frontend/book/book_text.h"

#include <gtest/gtest.h>

using namespace mivaro;

TEST(MivaroBookText, ValuesShowEvaluationsAndResults)
{
	EXPECT_EQ(book_val_str(0), "0.0");
	EXPECT_EQ(book_val_str(25), "2.5");
	EXPECT_EQ(book_val_str(-7), "-0.7");
	// From 100 up a value reads as a result: 106 shows +6, while 101 shows only the sign.
	EXPECT_EQ(book_val_str(106), "+6");
	EXPECT_EQ(book_val_str(-104), "-4");
	EXPECT_EQ(book_val_str(101), "+");
	EXPECT_EQ(book_val_str(-101), "-");
	EXPECT_EQ(book_val_str(100), "0");
}

TEST(MivaroBookText, LineCountsAreShortened)
{
	EXPECT_EQ(book_nodes_str(999), "999");
	EXPECT_EQ(book_nodes_str(12345), "12k");
	EXPECT_EQ(book_nodes_str(3400000), "3M");
}
