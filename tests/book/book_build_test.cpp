// Growing the book: the marking passes, fill, prune, adding and checking
// games, and long commands stopped from the input.
#include "engine/board/get_moves.h"
#include "engine/book/book_build.h"
#include "engine/book/book_file.h"
#include "engine/book/book_games.h"
#include "engine/control/ui.h"
#include "engine/records/game_base.h"
#include "tests/book/book_fixture.h"

#include <fstream>
#include <set>

namespace {

class BookBuild : public BookTest {
protected:
	void SetUp() override
	{
		BookTest::SetUp();
		// The game lines are inserted with stderr captured, so every test starts from a book
		// holding all BOOK_LINES, already linked and negamaxed by add_line.
		capture_stderr([&] {
			for (const char* line : BOOK_LINES) add_line(&book, line);
		});
	}
	// Walks the lines where each side plays a best stored move.
	template <typename F>
	void best_lines(const Board& board, F visit, std::set<std::pair<u64, u64>>& seen)
	{
		Position* p = book_find_position(&book, &board);
		// The seen set is keyed by the stored board. It stops the walk at positions reached again
		// by another move order, so each position is visited once and the recursion ends.
		if (p == nullptr || !seen.insert({p->board.player, p->board.opponent}).second) return;
		visit(*p);
		// Only links scoring the position's own value, which are its best moves, are followed.
		for (int i = 0; i < p->n_link; ++i)
			if (p->links[i].score == p->score.value) best_lines(book_board_after(&p->board, p->links[i].move), visit, seen);
	}
};

TEST_F(BookBuild, DeviateWithoutErrorsExpandsTheBestLinesUntilNoLeafTiesThem)
{
	const int before = book.n_nodes;
	const Board start = after("");
	capture_stdout([&] { book_deviate(&book, &start, 0, 0); });
	EXPECT_GT(book.n_nodes, before);
	std::set<std::pair<u64, u64>> seen;
	best_lines(start, [&](const Position& p) {
		// These are the positions deviate works on: at least n_empties empties, not over, and with
		// a leaf. A leaf scoring as well as the best link would have been added, so every
		// remaining leaf must score strictly below it.
		if (board_count_empties(&p.board) >= book.options.n_empties && !board_is_game_over(&p.board) && p.leaf.move != NOMOVE) {
			EXPECT_LT(p.leaf.score, p.score.value) << "a leaf as good as the best line would have been expanded";
		}
	}, seen);
	book_for_each(&book, [](const Position& p) {
		char text[64];
		// A null result marks the position as sound.
		EXPECT_EQ(position_fault(&p, text), nullptr);
	});
}

TEST_F(BookBuild, EnhanceNarrowsTheBoundsOfTheStart)
{
	const Position* start = find("");
	const int width = start->score.upper - start->score.lower;
	const Board initial = after("");
	// Enhance also stores its two arguments as the book's midgame and endcut errors, which are
	// checked below.
	capture_stdout([&] { book_enhance(&book, &initial, 2, 4); });
	start = find("");
	EXPECT_LE(start->score.upper - start->score.lower, width);
	EXPECT_EQ(book.options.midgame_error, 2);
	EXPECT_EQ(book.options.endcut_error, 4);
}

TEST_F(BookBuild, FillOfDepthOneAddsNoPositionAndPlayStopsWhenEveryPositionHasLinks)
{
	const int before = book.n_nodes;
	capture_stdout([&] { book_fill(&book, 1); });
	EXPECT_EQ(book.n_nodes, before);

	Book linked{};
	// With n_empties 59, the line f5d6 gives three positions: the start, after f5 and after f5d6.
	// book_play must add none.
	fresh(&linked, 59); // the start and the position after f5 only are expanded
	capture_stderr([&] { add_line(&linked, "f5d6"); });
	ASSERT_EQ(linked.n_nodes, 3);
	capture_stdout([&] { book_play(&linked); });
	EXPECT_EQ(linked.n_nodes, 3) << "nothing to mark: both have links";
	book_clear(&linked);
}

TEST_F(BookBuild, PruneKeepsTheBestLinesOfEachSideAndNeedsTheStart)
{
	const int before = book.n_nodes;
	capture_stdout([&] { book_prune(&book); });
	EXPECT_LE(book.n_nodes, before);
	EXPECT_NE(find(""), nullptr);
	book_for_each(&book, [&](const Position& p) {
		// Every link that remains must lead to a position that prune kept.
		for (int i = 0; i < p.n_link; ++i) {
			const Board next = book_board_after(&p.board, p.links[i].move);
			EXPECT_NE(book_find_position(&book, &next), nullptr) << "no link to a removed position";
		}
	});
}

TEST_F(BookBuild, PruneWithoutTheStartDoesNothing)
{
	Book headless{};
	fresh(&headless);
	const Board b = after("f5d6");
	// This is a lone level-2 position after f5d6. With no start position, prune leaves the book as
	// it was, with one position.
	Position p = position_make(&b, 2);
	position_normalise(&p);
	position_array_add(&headless, std::move(p));
	capture_stdout([&] { book_prune(&headless); });
	EXPECT_EQ(headless.n_nodes, 1);
	book_clear(&headless);
}

TEST_F(BookBuild, AddedGamesAreInTheBookToItsDepthAndCheckFindsThemAll)
{
	const std::string games = dir + "/games.txt";
	std::ofstream(games) << BOOK_GAME_1 << "\n" << BOOK_GAME_2 << "\n";
	Book added{};
	// 61 - 12 = 49 empties. After move 11 a board has 60 - 11 = 49 empties and is kept; after move
	// 12 it has 48 and is not.
	fresh(&added, 61 - 12);
	GameBase base;
	base_init(&base);
	ASSERT_TRUE(base_load(&base, games.c_str()));
	const Board start = after("");
	book_insert_board(&added, &start); // adding games leaves the start alone
	capture_stdout([&] { book_add_games(&added, &base); });
	base_free(&base);
	// The start and every position of both games to move 11: a book of
	// depth d keeps games to move d - 1.
	std::set<std::pair<u64, u64>> expected = {{start.player, start.opponent}};
	for (const char* game : {BOOK_GAME_1, BOOK_GAME_2})
		for (int ply = 1; ply <= 11; ++ply) {
			// The first 2 * ply characters are the first ply moves. The expected keys are the
			// canonical images, as board_unique gives them.
			Board b = after(std::string(game, 2 * ply)), u;
			board_unique(&b, &u);
			expected.insert({u.player, u.opponent});
		}
	// Equal counts, with every expected key found below, mean the book holds those positions and
	// no others.
	EXPECT_EQ(added.n_nodes, static_cast<int>(expected.size()));
	for (auto [player, opponent] : expected) {
		const Board b = {player, opponent};
		EXPECT_NE(book_find_position(&added, &b), nullptr);
	}
	// Printing is turned on just around the check, so its report is captured, and then turned off
	// again.
	ui_printf_enable(true);
	const std::string report = capture_stdout([&] { book_check_games(&added, games.c_str()); });
	ui_printf_enable(false);
	// The check must find none of the games' positions missing.
	EXPECT_NE(report.find("Positions : 0 missing, "), std::string::npos) << report;
	book_clear(&added);
}

TEST_F(BookBuild, AddingBadFilesKeepsTheLegalGamesAndLosesNothing)
{
	const std::string file = dir + "/book.dat";
	ASSERT_TRUE(book_save(&book, file.c_str()));
	const int before = book.n_nodes;
	std::ofstream(dir + "/garbage.wtb", std::ios::binary) << std::string("\x01\x02\x03garbage that is no database at all");
	{
		// A database header that promises ten games and holds a legal one,
		// one with an illegal move, and half of a third. Moves are written
		// 10 x row + column.
		std::string wtb(16 + 68 * 2 + 30, '\0');
		// This is the games count that the later message quotes as announced. With two whole
		// records and a cut third, the program must report two of ten.
		wtb[4] = 10;
		wtb[12] = 8;
		// Read as 10 x row + column, 56 is f5 (row 5, column 6). The legal game is f5 f6 e6 f4 d3
		// c6, looked up in the saved book below. The other game plays f5 d6, then 11, which is a1
		// and not legal there.
		const int legal[] = {56, 66, 65, 46, 34, 63}, illegal[] = {56, 64, 11};
		// Each 68-byte game record follows the 16-byte header, and its moves start 8 bytes into
		// the record.
		for (int i = 0; i < 6; ++i) wtb[16 + 8 + i] = static_cast<char>(legal[i]);
		for (int i = 0; i < 3; ++i) wtb[16 + 68 + 8 + i] = static_cast<char>(illegal[i]);
		std::ofstream(dir + "/cut.wtb", std::ios::binary) << wtb;
	}
	const std::vector<std::string> args = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", file, "-n", "1", "-q"};
	const ProgramResult r = run_session(
	    VEXO_PROGRAM, args, {{0, "book add " + dir + "/garbage.wtb\nbook add " + dir + "/cut.wtb\nbook info\nquit\n"}});
	EXPECT_EQ(r.status, 0) << r.err;
	// The cut third record is not counted as a game.
	EXPECT_NE(r.err.find("2 of the 10 games announced are there"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("1 game of " + dir + "/cut.wtb stops at an illegal move"), std::string::npos) << r.err;
	Book saved{};
	ASSERT_EQ(book_load(&saved, file.c_str()), BOOK_LOADED);
	EXPECT_GT(saved.n_nodes, before) << "the legal games were added";
	// The saved book must still hold every position of the book saved before the session.
	book_for_each(&book, [&](const Position& p) { EXPECT_NE(book_find_position(&saved, &p.board), nullptr) << "nothing lost"; });
	const Board legal = after("f5f6e6f4d3c6");
	EXPECT_NE(book_find_position(&saved, &legal), nullptr);
	book_clear(&saved);
}

// Through the program: "stop" ends a long command, and the book it leaves
// is sound and saved.
TEST_F(BookBuild, StopEndsALongCommandWithASoundSavedBook)
{
	const std::string file = dir + "/book.dat";
	ASSERT_TRUE(book_save(&book, file.c_str()));
	const std::vector<std::string> args = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", file, "-n", "1", "-q"};
	// Stop arrives while the deep deviate started by the first input is still running.
	const ProgramResult r = run_session(VEXO_PROGRAM, args,
	                                    {{0, "book new 8 30\nbook deviate 20 40\n"}, {500, "stop\nbook info\nquit\n", "New book"}}, 120);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("Positions: "), std::string::npos) << "the lines after stop are carried out";
	Book saved{};
	EXPECT_EQ(book_load(&saved, file.c_str()), BOOK_LOADED);
	// The saved book holds more than the start alone, and every position in it is sound.
	EXPECT_GT(saved.n_nodes, 1);
	book_for_each(&saved, [](const Position& p) {
		char text[64];
		EXPECT_EQ(position_fault(&p, text), nullptr);
	});
	book_clear(&saved);
}

TEST_F(BookBuild, AKilledLongCommandLeavesTheLastSavedBook)
{
	const std::string file = dir + "/book.dat";
	ASSERT_TRUE(book_save(&book, file.c_str()));
	const std::string before = read_file(file);
	const std::vector<std::string> args = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", file, "-n", "1", "-q", "-l", "8"};
	// Killed by the time-out while it deviates: nothing was saved since.
	const ProgramResult r = run_session(VEXO_PROGRAM, args, {{0, "book depth 40\nbook deviate 30 60\n"}, {0, "", "Book deviate"}}, 1);
	EXPECT_EQ(r.status, -1) << "killed";
	// The file keeps the exact bytes saved before the session and loads to the same position
	// count.
	EXPECT_EQ(read_file(file), before);
	Book saved{};
	EXPECT_EQ(book_load(&saved, file.c_str()), BOOK_LOADED);
	EXPECT_EQ(saved.n_nodes, book.n_nodes);
	book_clear(&saved);
}

TEST(BookStore, AnEmptyGameAddsTheStartOnlyWhenItIsMissing)
{
	const std::string dir = make_temp_directory();
	const std::vector<std::string> args = {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", dir + "/book.dat", "-n", "1", "-l", "2", "-q"};
	// No book file exists at first, so store adds the start, giving one position.
	const ProgramResult first = run_session(VEXO_PROGRAM, args, {{0, "book store\nbook info\nquit\n"}});
	EXPECT_NE(first.out.find("Positions: 1 "), std::string::npos) << first.out;
	// The second session loads the saved file, store finds the start already there, and nothing is
	// written to stderr.
	const ProgramResult second = run_session(VEXO_PROGRAM, args, {{0, "book store\nbook info\nquit\n"}});
	EXPECT_NE(second.out.find("Positions: 1 "), std::string::npos) << second.out;
	EXPECT_EQ(second.err, "") << "the book file was there";
}

} // namespace
