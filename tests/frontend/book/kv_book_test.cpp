/*
 * Builds small opening books by hand, writes and parses them, and checks lookups, move choice and
 * learning against them and against the shipped book. A book is a tree of BookNode whose root
 * children are first moves, and count_lines must run after building so that the lines counts the
 * tests read are filled in. scan_book reports under which of four symmetries a position is found,
 * with 0 when it has no continuation. search_book fills per-square values and picks a move using a
 * seeded Random. drop_from_book and check_lib_line then reorder or reload the tree after a lost
 * line.
 */
#include "frontend/book/book_learning.h"
#include "frontend/book/kv_book.h"
#include "frontend/book/kv_book_file.h"
#include "frontend/model/game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace mivaro;

namespace {

// The shipped book, under the folder named by VEXO_DATA_DIR.
const std::string SHIPPED = std::string(VEXO_DATA_DIR) + "/kvbook.bin";

std::string write_temp(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
	const std::string path = ::testing::TempDir() + name;
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	return path;
}

// Unless given, a node gets FLAGS_CHOOSE and value 0, and it always gets depth 20; value is cut to
// int8_t, so it must stay within -128 to 127.
BookNode node(int mv, std::vector<BookNode> children = {}, std::uint8_t flags = FLAGS_CHOOSE, int value = 0)
{
	BookNode n;
	n.move = static_cast<MoveType>(mv);
	n.flags = flags;
	n.depth = 20;
	n.value = static_cast<std::int8_t>(value);
	n.children = std::move(children);
	return n;
}

// square_of takes the row, then the column: f5 is row 5, column 6, and d6 is row 6, column 4.
const int F5 = square_of(5, 6), D6 = square_of(6, 4), C3 = square_of(3, 3), C7 = square_of(7, 3);
const int C5 = square_of(5, 3), F6 = square_of(6, 6);

// f5: d6 (c3 | c5 with 0x40 | c7 with 0x80), f6 alternative; all legal.
KvBook small_tree()
{
	KvBook book;
	book.root.children = {node(F5, {node(D6, {node(C3, {}, FLAGS_CHOOSE, 5), node(C5, {}, FLAGS_CHOOSE, -3), node(C7, {}, 0x80, 12)}),
	                                node(F6, {}, FLAGS_CHOOSE, 7)})};
	// Sets the line counts the tests read: 4 at the root, one for each of the leaves c3, c5, c7
	// and f6.
	count_lines(book.root);
	return book;
}

bool same_tree(const BookNode& a, const BookNode& b, bool root)
{
	// Move and child count must match at every node, but depth and value only at leaves.
	if (a.move != b.move || a.children.size() != b.children.size()) return false;
	if (a.children.empty() && (a.depth != b.depth || a.value != b.value)) return false;
	for (std::size_t i = 0; i < a.children.size(); ++i)
		if ((i > 0 || root) && a.children[i].flags != b.children[i].flags) return false;
	for (std::size_t i = 0; i < a.children.size(); ++i)
		if (!same_tree(a.children[i], b.children[i], false)) return false;
	return true;
}

Bopb after(std::initializer_list<int> moves)
{
	Bopb bopb;
	set_board(bopb);
	// m_perform returns a positive number for a move it plays, so an illegal move in the list
	// fails the test here.
	for (int mv : moves) EXPECT_GT(m_perform(bopb, mv), 0);
	return bopb;
}

} // namespace

TEST(MivaroBook, RoundTripKeepsTheTree)
{
	const KvBook book = small_tree();
	const auto bytes = write_book(book);
	ASSERT_TRUE(bytes);
	const auto back = parse_book(*bytes);
	ASSERT_TRUE(back);
	EXPECT_TRUE(same_tree(book.root, back->root, true));
	EXPECT_EQ(back->root.lines, 4);
	// Writing the parsed tree again gives the very same bytes.
	EXPECT_EQ(write_book(*back), bytes);
}

TEST(MivaroBook, ShippedBookLoadsAndEveryLineIsLegal)
{
	std::string error;
	// The first path does not exist, so the book comes from the second one; error stays empty, so
	// a missing earlier file is passed over silently.
	const auto book = load_books({"/nonexistent/kvbookx.bin", SHIPPED}, error);
	ASSERT_TRUE(book) << error;
	EXPECT_TRUE(error.empty());
	EXPECT_GT(book->root.lines, 100);
	Bopb bopb;
	set_board(bopb);
	int leaves = 0;
	// Each child's move is played before descending and taken back after, so bopb holds the node's
	// position both on entry and on return.
	const std::function<void(const BookNode&)> walk = [&](const BookNode& n) {
		if (n.children.empty()) ++leaves;
		for (const BookNode& c : n.children) {
			ASSERT_TRUE(is_legal(bopb, c.move));
			m_perform(bopb, c.move);
			walk(c);
			m_takeback(bopb);
		}
	};
	walk(book->root);
	// Each leaf ends one line, so the leaf count must equal the root's lines.
	EXPECT_EQ(leaves, book->root.lines);
}

TEST(MivaroBook, StartPositionListsTheFirstMoveAndItsAlternatives)
{
	const KvBook book = small_tree();
	Bopb start;
	set_board(start);
	const BookSpot spot = scan_book(book, start);
	// Symmetry 1 is the start as stored; 0 would mean no continuation.
	EXPECT_EQ(spot.sym, 1);
	Random random;
	random_seed(random, 7);
	BookVal val;
	BookChoice choice;
	ASSERT_TRUE(search_book(book, start, random, val, choice));
	EXPECT_EQ(choice.move, F5);
	// All four lines of small_tree go through f5.
	EXPECT_EQ(val[F5].lines, 4);
}

TEST(MivaroBook, LookupsAgreeUnderTheSymmetries)
{
	const KvBook book = small_tree();
	// f5 d6 and its three images: each is found under its own symmetry and
	// the chosen moves are the images of one another.
	for (int sym = 1; sym <= 4; ++sym) {
		// f5 d6 as seen under symmetry sym.
		const Bopb bopb = after({transpose_mv(F5, sym), transpose_mv(D6, sym)});
		EXPECT_EQ(scan_book(book, bopb).sym, sym);
		Random random;
		random_seed(random, 11);
		BookVal val;
		BookChoice choice;
		ASSERT_TRUE(search_book(book, bopb, random, val, choice));
		// A second generator with the same seed 11 lets the plain lookup draw the same random
		// numbers as the transposed one.
		Random again;
		random_seed(again, 11);
		BookVal plain;
		BookChoice first;
		search_book(book, after({F5, D6}), again, plain, first);
		EXPECT_EQ(choice.move, transpose_mv(first.move, sym));
		// c3, c5 and c7 all count, c7 despite its 0x80 flags.
		EXPECT_EQ(choice.candidates.size(), 3u);
		EXPECT_EQ(val[transpose_mv(C7, sym)].lines, 1);
		// Values come from the leaves, and c3 was built with 5.
		EXPECT_EQ(val[transpose_mv(C3, sym)].value, 5);
	}
	EXPECT_EQ(scan_book(book, after({F5, F6})).sym, 0); // f5 f6: a leaf, no continuation
}

TEST(MivaroBook, ShippedBookLookupsAgreeUnderTheSymmetries)
{
	std::string error;
	const auto book = load_books({"/nonexistent/kvbookx.bin", SHIPPED}, error);
	ASSERT_TRUE(book) << error;
	// The lines to the book's inner positions of the first ten plies.
	std::vector<std::vector<int>> lines;
	std::vector<int> line;
	const std::function<void(const BookNode&)> collect = [&](const BookNode& n) {
		// The root's empty line is taken first, then leaves, lines longer than 10 moves and
		// anything past 300 collected lines are skipped, so only positions with a continuation are
		// kept.
		if (n.children.empty() || line.size() > 10 || lines.size() >= 300) return;
		lines.push_back(line);
		for (const BookNode& c : n.children) {
			line.push_back(c.move);
			collect(c);
			line.pop_back();
		}
	};
	collect(book->root);
	ASSERT_GT(lines.size(), 100u);
	for (const std::vector<int>& moves : lines) {
		BookVal first;
		BookChoice first_choice;
		Cells identity{};
		for (int sym = 1; sym <= 4; ++sym) {
			Bopb bopb;
			set_board(bopb);
			for (int mv : moves) {
				ASSERT_TRUE(is_legal(bopb, transpose_mv(mv, sym)));
				m_perform(bopb, transpose_mv(mv, sym));
			}
			Random random;
			random_seed(random, 1234);
			BookVal val;
			BookChoice choice;
			ASSERT_TRUE(search_book(*book, bopb, random, val, choice));
			// The identity symmetry's results are the reference for the other three.
			if (sym == 1) {
				identity = bopb.board;
				first = val;
				first_choice = choice;
				continue;
			}
			// A position that is its own image (the start) is found as itself.
			if (compare_board(bopb.board, identity)) continue;
			EXPECT_EQ(choice.move, transpose_mv(first_choice.move, sym));
			// Runs over 10 to 80, and is_square skips the numbers that name no square.
			for (int sq = 10; sq <= 80; ++sq) {
				if (!is_square(sq)) continue;
				EXPECT_EQ(val[transpose_mv(sq, sym)].lines, first[sq].lines);
				EXPECT_EQ(val[transpose_mv(sq, sym)].value, first[sq].value);
			}
		}
	}
}

TEST(MivaroBook, DemotionMovesTheLostMoveBehindThePlayableAlternatives)
{
	KvBook book = small_tree();
	const Bopb bopb = after({F5, D6});
	// After f5 d6, c3 is demoted: it goes last with FLAGS_OFF, while c5 and c7 keep their order
	// ahead of it.
	drop_from_book(book, bopb, C3);
	const auto& alts = book.root.children[0].children[0].children;
	EXPECT_EQ(alts[0].move, C5);
	EXPECT_EQ(alts[1].move, C7);
	EXPECT_EQ(alts[2].move, C3);
	EXPECT_EQ(alts[2].flags, FLAGS_OFF);
	Random random;
	random_seed(random, 3);
	BookVal val;
	BookChoice choice;
	ASSERT_TRUE(search_book(book, bopb, random, val, choice));
	// A move with FLAGS_OFF is not the one picked here, yet its line still counts in val.
	EXPECT_NE(choice.move, C3);
	EXPECT_EQ(val[C3].lines, 1); // still shown
}

TEST(MivaroBook, LearningAfterALostGameDemotesTheLastRealChoice)
{
	std::optional<KvBook> book = small_tree();
	Game game;
	new_game(game, 0);
	MRec report;
	report.depth = DEPTH_BOOK;
	// f5 and c3 go in with DEPTH_BOOK reports, d6 with a default MRec.
	ASSERT_TRUE(perf_and_rec_move(game, report, F5));
	ASSERT_TRUE(perf_and_rec_move(game, MRec{}, D6));
	report.line = {C3, C3, C5, C7};
	ASSERT_TRUE(perf_and_rec_move(game, report, C3));
	const std::string status = check_lib_line(game, book, false, {});
	// The status names c3, and after learning c5 leads d6's replies; the game still has 7 discs,
	// the 4 of the start plus one for each move.
	EXPECT_EQ(status, "Book - c3 @ 3");
	EXPECT_EQ(book->root.children[0].children[0].children[0].move, C5);
	EXPECT_EQ(game.bopb.discs, 7);
}

TEST(MivaroBook, LearningWithoutAChoiceRestoresTheBook)
{
	std::optional<KvBook> book = small_tree();
	Game game;
	new_game(game, 0);
	MRec report;
	report.depth = DEPTH_BOOK;
	ASSERT_TRUE(perf_and_rec_move(game, report, F5));
	// f5 is the root's only child, so there was no choice to demote; the book is reloaded from the
	// paths given, here the shipped one, and grows past small_tree's 4 lines.
	EXPECT_EQ(check_lib_line(game, book, false, {"/nonexistent/x", SHIPPED}), "Book restored");
	ASSERT_TRUE(book);
	EXPECT_GT(book->root.lines, 4);
}

TEST(MivaroBook, DamagedFilesAreRefusedAndLeaveNoBook)
{
	const auto good = write_book(small_tree());
	ASSERT_TRUE(good);
	std::vector<std::vector<std::uint8_t>> damaged = {{}, {1, 2, 3}};
	// Every prefix of the good file at 1, 4, 7 and on bytes, stopping before its last three bytes.
	for (std::size_t n = 1; n < good->size() - 3; n += 3) damaged.emplace_back(good->begin(), good->begin() + static_cast<long>(n));
	std::mt19937 generator(5);
	for (int i = 0; i < 200; ++i) {
		// Random files of 4 to 203 bytes from a fixed seed, so any failure can be repeated.
		std::vector<std::uint8_t> random(4 + generator() % 200);
		for (auto& byte : random) byte = static_cast<std::uint8_t>(generator());
		random[5 % random.size()] = 1; // rules out a terminator right after the header
		damaged.push_back(random);
	}
	for (const auto& bytes : damaged) {
		const std::string path = write_temp("kvbook_damaged.bin", bytes);
		std::string error;
		const auto book = load_books({"/nonexistent/x", path}, error);
		EXPECT_FALSE(book);
		char expected[512];
		// The error is BOOK_REFUSED_MESSAGE filled with the damaged file's path; the missing first
		// path adds nothing to it.
		std::snprintf(expected, sizeof expected, BOOK_REFUSED_MESSAGE, path.c_str());
		EXPECT_EQ(error, expected);
	}
}

TEST(MivaroBook, AnEmptyBookIsValidAndFindsNothing)
{
	const auto bytes = write_book(KvBook{});
	ASSERT_TRUE(bytes);
	const auto book = parse_book(*bytes);
	ASSERT_TRUE(book);
	Bopb start;
	set_board(start);
	// An empty book still writes and parses, but it finds no position, not even the start.
	EXPECT_EQ(scan_book(*book, start).sym, 0);
}
