/*
 * Tests reading and writing board text, the printed display, applying recorded game moves with
 * passes filled in, and the pass and game-over checks. A Board holds the discs of the side to move
 * in player and the other side's in opponent.
 */
#include "engine/board/board.h"
#include "engine/board/get_moves.h"
#include "tests/test_support.h"

#include <cstring>

namespace {

// Squares a1 to h8 row by row, X black and O white; a space and the side to move follow.
const char* const INITIAL_TEXT = "---------------------------OX------XO---------------------------";

TEST(BoardSet, ReadsSideToMoveAndKeepsBoardFromThatSide)
{
	Board b;
	EXPECT_EQ(board_set(&b, (std::string(INITIAL_TEXT) + " X").c_str()), BLACK);
	EXPECT_EQ(b.player, BOARD_INITIAL_PLAYER);
	EXPECT_EQ(b.opponent, BOARD_INITIAL_OPPONENT);
	EXPECT_EQ(board_set(&b, (std::string(INITIAL_TEXT) + " O").c_str()), WHITE);
	EXPECT_EQ(b.player, BOARD_INITIAL_OPPONENT);
	EXPECT_EQ(b.opponent, BOARD_INITIAL_PLAYER);
}

TEST(BoardSet, AcceptsEveryDiscAndEmptySpellingAndSkipsOtherCharacters)
{
	// Empties may be '.' or '-', and discs x/o, b/w or '*'/O; spaces, newlines, bars and the text
	// before the side letter are skipped.
	const char* spellings[] = {
	    "........ ........ ........ ...ox... ...xo... ........ ........ ........ b",
	    "--------\n--------\n--------\n---wb---\n---bw---\n--------\n--------\n-------- *",
	    "| - - - - - - - - |\n| - - - - - - - - |\n| - - - - - - - - |\n| - - - O * - - - |\n| - - - * O - - - |\n"
	    "| - - - - - - - - |\n| - - - - - - - - |\n| - - - - - - - - | side: 1 2 3 x",
	};
	for (const char* text : spellings) {
		Board b;
		EXPECT_EQ(board_set(&b, text), BLACK) << text;
		EXPECT_EQ(b.player, BOARD_INITIAL_PLAYER) << text;
		EXPECT_EQ(b.opponent, BOARD_INITIAL_OPPONENT) << text;
	}
}

TEST(BoardSet, IncompleteTextWarnsAndReturnsEmpty)
{
	// Too few squares, no side letter, or no text at all: each gives EMPTY and one warning.
	const std::string cases[] = {
	    std::string(INITIAL_TEXT).substr(0, 63),
	    INITIAL_TEXT,
	    std::string(INITIAL_TEXT) + " ---- 123 ?",
	    "",
	    std::string(10000, '?'),
	};
	for (const auto& text : cases) {
		Board b;
		int colour = -1;
		const std::string err = capture_stderr([&] { colour = board_set(&b, text.c_str()); });
		EXPECT_EQ(colour, EMPTY);
		EXPECT_EQ(err, "\nWARNING: board_set: bad string input\n");
	}
}

TEST(BoardToString, WritesCanonicalTextFromEitherSide)
{
	Board b;
	board_init(&b);
	char text[67];
	board_to_string(&b, BLACK, text);
	EXPECT_STREQ(text, "---------------------------OX------XO--------------------------- X");
	// After the pass, player holds white's discs, so naming WHITE gives back the same squares with
	// O to move.
	board_pass(&b);
	board_to_string(&b, WHITE, text);
	EXPECT_STREQ(text, "---------------------------OX------XO--------------------------- O");
}

TEST(BoardPrint, InitialPositionDisplay)
{
	Board b;
	board_init(&b);
	// Legal moves print as '.', and black discs as '*'.
	const std::string out = capture_stdout([&] { board_print(&b, BLACK, stdout); });
	EXPECT_EQ(out,
	          "  A B C D E F G H\n"
	          "1 - - - - - - - - 1\n"
	          "2 - - - - - - - - 2 * to move\n"
	          "3 - - - . - - - - 3\n"
	          "4 - - . O * - - - 4 *: discs =  2    moves =  4\n"
	          "5 - - - * O . - - 5 O: discs =  2    moves =  4\n"
	          "6 - - - - . - - - 6  empties = 60      ply =  1\n"
	          "7 - - - - - - - - 7\n"
	          "8 - - - - - - - - 8\n"
	          "  A B C D E F G H\n");
}

TEST(BoardGameMove, AppliesMovesOfRecordedGamesWithImplicitPasses)
{
	Board b;
	board_init(&b);
	// Squares count from a1 = 0, eight to a row: 27 is d4 and 37 is f5.
	EXPECT_FALSE(board_apply_game_move(&b, 27)) << "occupied";
	EXPECT_FALSE(board_apply_game_move(&b, 64)) << "pass is never written";
	EXPECT_FALSE(board_apply_game_move(&b, 0)) << "flips nothing";
	EXPECT_TRUE(board_apply_game_move(&b, 37));
	// The sides have swapped, so opponent holds black's e4, d5, e5 and f5: bits 28 and 35 to 37.
	EXPECT_EQ(b.opponent, 0x0000003810000000ULL);

	// White has no move here; black's move at c1 is applied after a pass.
	Board pass;
	// Black on a1, white on b1, white to move: white has no move, and c1 flips b1, leaving bits 0
	// to 2 black.
	ASSERT_EQ(board_set(&pass, "XO------ -------- -------- -------- -------- -------- -------- -------- O"), WHITE);
	ASSERT_TRUE(board_must_pass(&pass));
	EXPECT_TRUE(board_apply_game_move(&pass, 2));
	EXPECT_EQ(pass.opponent, 0x7ULL);
	EXPECT_TRUE(board_is_game_over(&pass));

	// The pass stays made when the move is illegal for the other side too.
	ASSERT_EQ(board_set(&pass, "XO------ -------- -------- -------- -------- -------- -------- -------- O"), WHITE);
	// h8 flips nothing for either side, yet black stays the player after the pass.
	EXPECT_FALSE(board_apply_game_move(&pass, 63));
	EXPECT_EQ(pass.player, 0x1ULL);
}

TEST(BoardState, PassAndGameOver)
{
	Board b;
	board_init(&b);
	EXPECT_FALSE(board_must_pass(&b));
	EXPECT_FALSE(board_is_game_over(&b));
	EXPECT_EQ(board_count_empties(&b), 60);
	// No empty square: the game is over, and no pass is owed.
	Board full = {0xFFFFFFFF00000000ULL, 0x00000000FFFFFFFFULL};
	EXPECT_TRUE(board_is_game_over(&full));
	EXPECT_FALSE(board_must_pass(&full));
	EXPECT_EQ(board_count_empties(&full), 0);
}

} // namespace
