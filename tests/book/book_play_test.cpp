// The book in play: choosing moves with and without randomness, main
// lines, passes, and the engine's moves and hints from a book file.
#include "engine/board/get_moves.h"
#include "engine/book/book_file.h"
#include "engine/book/book_play.h"
#include "tests/book/book_fixture.h"

#include <map>
#include <regex>

namespace {

// Squares are column + 8 x row, counted from 0: c3 = 2 + 16, d6 = 3 + 40, f4 = 5 + 24.
constexpr int C3 = 2 + 8 * 2, D6 = 3 + 8 * 5, F4 = 5 + 8 * 3;

// After f5: d6 leads to a stored position worth +3, f6 to one worth 0,
// and the leaf f4 is worth +1.
class BookChoice : public BookTest {
protected:
	void SetUp() override
	{
		BookTest::SetUp();
		store("", NOMOVE, 0);
		store("f5", F4, 1);
		store("f5d6", C3, -3);
		// The store helper turns any value of 64 or more into the square of the lowest legal move.
		store("f5f6", NOMOVE - 1, 0); // any legal move
		book_link_all(&book);
		book_run_negamax(&book);
	}
	void store(const std::string& line, int x, int score)
	{
		const Board b = after(line);
		// Each stored position has level 60; a leaf is set only when a move is given.
		Position p = position_make(&b, 60);
		if (x != NOMOVE) {
			if (x >= 64) x = first_bit(get_moves(b.player, b.opponent));
			p.leaf = {static_cast<signed char>(score), static_cast<unsigned char>(x)};
		}
		position_normalise(&p);
		position_array_add(&book, std::move(p));
	}
	std::map<int, int> draws(const std::string& line, int randomness, int n = 400)
	{
		const Board b = after(line);
		std::map<int, int> seen;
		// Counts how often each square is chosen over n calls.
		for (int i = 0; i < n; ++i) ++seen[book_choose_move(&book, &b, randomness).x];
		return seen;
	}
};

TEST_F(BookChoice, RandomnessBoundsTheLossAndEveryCandidateComes)
{
	// From f5, d6 scores +3 (the stored -3 seen from the other side), f4 scores +1 and f6 scores
	// 0. A randomness of 2 admits the moves losing at most 2, d6 and f4; a randomness of 3 admits
	// all three.
	EXPECT_EQ(draws("f5", 0), (std::map<int, int>{{D6, 400}})) << "the best move alone";
	const std::map<int, int> within_two = draws("f5", 2);
	EXPECT_EQ(within_two.size(), 2u);
	EXPECT_GT(within_two.at(D6), 0);
	EXPECT_GT(within_two.at(F4), 0) << "the leaf is a candidate";
	EXPECT_EQ(draws("f5", 3).size(), 3u);
	// The four first moves lead to one stored position: all are best.
	EXPECT_EQ(draws("", 0).size(), 4u);
	const Board outside = after("f5d6c3");
	EXPECT_EQ(book_choose_move(&book, &outside, 0).x, NOMOVE) << "not in the book";
}

TEST_F(BookChoice, MovesComeInTheQueriedOrientation)
{
	// e6 is the image of f5: the best reply there is the image of d6.
	const Board b = after("e6");
	const Move m = book_choose_move(&book, &b, 0);
	// The position is found through the stored image of f5. The move comes back mapped to the
	// queried board, with its flips computed on that board and the score kept at +3.
	EXPECT_EQ(m.x, 5 + 8 * 3) << "f4 is d6 mirrored through the diagonal";
	EXPECT_EQ(m.flipped, flip(m.x, &b));
	EXPECT_EQ(m.score, 3);
}

TEST_F(BookChoice, MainLineFollowsTheBestMovesAndStopsWhereTheBookEnds)
{
	const Board start = after("");
	Line line;
	line_init(&line, BLACK);
	// The second argument is the first move, f5 = 5 + 8 x 4.
	book_main_line(&book, &start, 5 + 8 * 4, &line);
	ASSERT_EQ(line.n_moves, 3) << "f5, d6, then the leaf c3, whose position is not stored";
	EXPECT_EQ(line.move[0], 5 + 8 * 4);
	EXPECT_EQ(line.move[1], D6);
	EXPECT_EQ(line.move[2], C3);
}

TEST_F(BookTest, APassPositionPlaysPassFromTheBook)
{
	// A position of a real game where the side to move must pass.
	Board must_pass{};
	// Seeds are tried until a random position is found where the side to move must pass with more
	// than two empties. The search stops once must_pass has player discs.
	for (u64 seed = 1; seed < 100 && must_pass.player == 0; ++seed)
		for (const Board& b : random_positions(200, seed))
			if (board_must_pass(&b) && board_count_empties(&b) > 2) must_pass = b;
	ASSERT_NE(must_pass.player | must_pass.opponent, 0u);
	// An n_empties of 0 lets positions with any number of empties be stored.
	book.options.n_empties = 0;
	Board passed = must_pass;
	// Both the position and its passed image are stored, so its single link is PASS and the book
	// plays it.
	board_pass(&passed);
	capture_stdout([&] {
		book_insert_board(&book, &passed);
		book_insert_board(&book, &must_pass);
	});
	const Position* p = book_find_position(&book, &must_pass);
	ASSERT_NE(p, nullptr);
	ASSERT_EQ(p->n_link, 1);
	EXPECT_EQ(p->links[0].move, PASS);
	EXPECT_EQ(book_choose_move(&book, &must_pass, 0).x, PASS);
}

// Through the program: the engine plays from a book file and says so.
TEST_F(BookChoice, TheEnginePlaysAndHintsFromItsBookFile)
{
	const std::string file = dir + "/book.dat";
	ASSERT_TRUE(book_save(&book, file.c_str()));
	const std::vector<std::string> args = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", file, "-l", "2", "-n", "1"};
	// The session plays f5, asks the engine to move, then asks for hints.
	const ProgramResult played = run_session(VEXO_PROGRAM, args, {{0, "play f5\ngo\nhint 3\nquit\n"}});
	EXPECT_EQ(played.status, 0) << played.err;
	// The engine reports its book move d6 at +3 with the stored reply c3.
	EXPECT_NE(played.out.find("\nbook    +3                                          D6 c3"), std::string::npos) << played.out;
	EXPECT_NE(played.out.find("Vexo plays D6"), std::string::npos) << played.out;
	EXPECT_EQ(played.err.find("WARNING"), std::string::npos) << played.err;

	const ProgramResult hints = run_session(VEXO_PROGRAM, args, {{0, "play f5\nhint 3\nquit\n"}});
	const size_t d6 = hints.out.find("book    +3 "), f4 = hints.out.find("book    +1 "), f6 = hints.out.find("book    +0 ");
	// Hints come from the book in score order: d6 +3, f4 +1, f6 0.
	EXPECT_TRUE(d6 != std::string::npos && f4 != std::string::npos && f6 != std::string::npos && d6 < f4 && f4 < f6) << hints.out;

	// After f5d6c3 the position is not stored. With the book turned off as well, undo and go must
	// still search.
	const ProgramResult searched = run_session(VEXO_PROGRAM, args, {{0, "play f5d6c3\ngo\nbook off\nundo\nundo\ngo\nquit\n"}});
	EXPECT_EQ(searched.out.find("\nbook "), std::string::npos) << "out of the book, or with the book off, the engine searches";
	EXPECT_EQ(std::regex_search(searched.out, std::regex("Vexo plays")), true);
}

TEST_F(BookChoice, ShowAnalyzeAndFeedHashCommands)
{
	const std::string file = dir + "/book.dat";
	ASSERT_TRUE(book_save(&book, file.c_str()));
	const std::vector<std::string> args = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", file, "-l", "2", "-n", "1", "-q"};
	const ProgramResult r = run_session(VEXO_PROGRAM, args, {{0, "play f5\nbook show\nplay d6\nbook analyze\nbook feed-hash\nbook info\nquit\n"}});
	EXPECT_EQ(r.status, 0) << r.err;
	// book show after f5 puts links in square brackets and the leaf in angle brackets, each with
	// its score.
	EXPECT_NE(r.out.find("Best score: +3 [+3, +3]\nMoves: [d6:+3] <f4:+1> [f6:+0]"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("\nLines: 3 full games with 66.67% win, 33.33% draw, 0.00% loss"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("  2   book    2    d6     +3   >    +1     f4 \n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("  1   book    0    F5     -3  \n"), std::string::npos) << "every first move leads to one position";
	EXPECT_NE(r.out.find("Positions: 4 (moves = 6 links + 3 leaves);\n"), std::string::npos) << r.out;
}

TEST(BookProgram, MissingBookIsAWarningOnceAndACorruptOneIsNeverOverwritten)
{
	const std::string dir = make_temp_directory();
	const std::vector<std::string> base = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-l", "1", "-n", "1"};
	std::vector<std::string> args = base;
	args.insert(args.end(), {"-book-file", dir + "/none.dat"});
	// The session runs go, new and go again, yet the missing-book warning may appear only once.
	const ProgramResult missing = run_session(VEXO_PROGRAM, args, {{0, "go\nnew\ngo\nquit\n"}});
	EXPECT_EQ(missing.status, 0);
	const std::string warning = "\nWARNING: no opening book: cannot open " + dir + "/none.dat (looked in ";
	ASSERT_NE(missing.err.find(warning), std::string::npos) << missing.err;
	EXPECT_EQ(missing.err.find(warning, missing.err.find(warning) + 1), std::string::npos) << "said once";

	const std::string corrupt = dir + "/corrupt.dat";
	// These are bytes the loader must refuse; they are written exactly as they stand.
	const std::string bytes = "OXEVKOOB\x04\x04 and then nothing a book would hold";
	{
		FILE* f = std::fopen(corrupt.c_str(), "wb");
		std::fwrite(bytes.data(), 1, bytes.size(), f);
		std::fclose(f);
	}
	args = base;
	args.insert(args.end(), {"-book-file", corrupt});
	// book store comes after the refused load, and the file must still keep its bytes.
	const ProgramResult refused = run_session(VEXO_PROGRAM, args, {{0, "play f5d6c3\nbook store\ngo\nquit\n"}});
	EXPECT_EQ(refused.status, 0);
	EXPECT_NE(refused.err.find("\nERROR: book : book_load : "), std::string::npos) << refused.err;
	EXPECT_NE(refused.err.find(corrupt), std::string::npos) << refused.err;
	EXPECT_NE(refused.out.find("Vexo plays"), std::string::npos) << "the engine goes on without the book";
	EXPECT_EQ(read_file(corrupt), bytes) << "the file on disk is never changed";
}

} // namespace
