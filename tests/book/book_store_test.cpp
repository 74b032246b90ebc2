// The book's store: lookups in any orientation, links and leaves, negamax
// against values worked out by hand, and repair.
#include "engine/board/get_moves.h"
#include "engine/book/book_play.h"
#include "engine/control/ui.h"
#include "tests/book/book_fixture.h"

namespace {

// A square index is the column plus eight times the row, both counted from zero: column f is 5 and
// row 4 is 3, so F4 is 29.
constexpr int F4 = 5 + 8 * 3;

// A legal move of `board` other than `other`.
int another_move(const Board& board, int other)
{
	// Only an index below 64 is masked out, so the shift is never done by 64 or more; a larger
	// value of `other` leaves every legal move in the set.
	u64 moves = get_moves(board.player, board.opponent) & ~(other < 64 ? 1ULL << other : 0);
	return first_bit(moves);
}

// start -> f5 (leaf f4 +1, level 2) -> d6 (leaf -3, exact) -> c3 (leaf +5, level 2)
//                                   -> f6 (leaf 0, exact)
class HandBuiltBook : public BookTest {
protected:
	// All five records are stored before book_link_all joins them and book_run_negamax scores
	// them; every expectation below reads what these two passes leave.
	void SetUp() override
	{
		BookTest::SetUp();
		// With NOMOVE the score argument is not used, so the start gets no leaf at all.
		store("", NOMOVE, -BOOK_UNKNOWN, 2);
		store("f5", F4, 1, 2);
		// Level 60 makes this leaf exact, so it counts as an outcome (a loss by 3 for the side to
		// move) instead of getting a bound window.
		store("f5d6", -1, -3, 60);
		store("f5d6c3", -1, 5, 2);
		store("f5f6", -1, 0, 60);
		book_link_all(&book);
		book_run_negamax(&book);
	}
	// A record with its leaf (any move that is not a stored line's when
	// `x` is -1), in the orientation the line gives.
	void store(const std::string& line, int x, int score, int level)
	{
		const Board b = after(line);
		Position p = position_make(&b, level);
		// Only f5d6 keeps a move out: 2 + 8 * 2 is c3, its stored child, so its leaf must be
		// another move; every other line passes NOMOVE and may take any legal move.
		if (x == -1) x = another_move(b, line == "f5d6" ? 2 + 8 * 2 : NOMOVE); // not c3
		// The leaf fields are narrow; every score and square used here, -3 to 5 and below 64, fits
		// them.
		if (x != NOMOVE) p.leaf = {static_cast<signed char>(score), static_cast<unsigned char>(x)};
		position_normalise(&p);
		position_array_add(&book, std::move(p));
	}
};

TEST_F(HandBuiltBook, NegamaxScoresBoundsAndCounts)
{
	// Worked check for the start: f5 is worth 3 to its mover, so the start gets -3, and f5's
	// window [3, 4] negates to [-4, -3]; f5's 4 lines, 1 win and 1 draw are seen from the other
	// side and counted once for each of the four first moves, giving 16 lines, 4 losses and 4
	// draws.
	struct Expected {
		std::string line;
		int value, lower, upper;
		unsigned wins, draws, losses, lines;
	};
	// Worked out by hand: a midgame leaf at depth 2 with 57 or 59 empties
	// has bounds f - 2 + 1 and f + 2 + 1; an exact leaf counts an outcome.
	const Expected table[] = {
	    {"f5d6c3", 5, 4, 8, 0, 0, 0, 1},
	    {"f5d6", -3, -3, -3, 0, 0, 1, 2},
	    {"f5f6", 0, 0, 0, 0, 1, 0, 1},
	    {"f5", 3, 3, 4, 1, 1, 0, 4},
	    {"", -3, -4, -3, 0, 4, 4, 16},
	};
	for (const Expected& e : table) {
		// Each line is replayed and looked up, so a missing record stops the loop before any field
		// is read.
		const Position* p = find(e.line);
		ASSERT_NE(p, nullptr) << e.line;
		EXPECT_EQ(p->score.value, e.value) << e.line;
		EXPECT_EQ(p->score.lower, e.lower) << e.line;
		EXPECT_EQ(p->score.upper, e.upper) << e.line;
		EXPECT_EQ(p->n_wins, e.wins) << e.line;
		EXPECT_EQ(p->n_draws, e.draws) << e.line;
		EXPECT_EQ(p->n_losses, e.losses) << e.line;
		EXPECT_EQ(p->n_lines, e.lines) << e.line;
	}
	EXPECT_EQ(find("")->n_link, 4) << "the four first moves lead to one stored position";
	EXPECT_EQ(find("f5")->n_link, 2);
	// Linking and negamax add no records: the five stored ones remain.
	EXPECT_EQ(book.n_nodes, 5);
}

TEST_F(HandBuiltBook, SymmetricImagesFindTheRecordAndGetItsMovesInTheirOrientation)
{
	const Board b = after("f5");
	MoveList original;
	const Position* p = book_find_position(&book, &b);
	ASSERT_NE(p, nullptr);
	position_get_moves(p, &b, &original);
	// Each of the eight symmetries of the square must lead to the same stored record.
	for (int s = 0; s < 8; ++s) {
		Board image;
		board_symmetry(&b, s, &image);
		EXPECT_EQ(book_find_position(&book, &image), p) << s;
		MoveList moves;
		position_get_moves(p, &image, &moves);
		const Move* m = moves.move[0].next;
		// Both lists are walked together from their sentinel at move[0]; the null check after the
		// loop proves the image's list is no longer than the original.
		for (const Move* o = original.move[0].next; o; o = o->next, m = m->next) {
			ASSERT_NE(m, nullptr);
			EXPECT_EQ(m->x, symmetry_square(o->x, s)) << s;
			EXPECT_EQ(m->score, o->score);
			EXPECT_EQ(m->flipped, flip(m->x, &image)) << "flips of the queried board";
			EXPECT_NE(m->flipped, 0u);
		}
		EXPECT_EQ(m, nullptr);
	}
	// Best first: d6 (+3), f4 the leaf (+1), f6 (0).
	std::vector<int> order;
	// d6's record holds -3, so the move to it scores +3 for the side at f5.
	for (const Move* m = original.move[0].next; m; m = m->next) order.push_back(m->score);
	EXPECT_EQ(order, (std::vector<int>{3, 1, 0}));
}

TEST_F(HandBuiltBook, LinksReplaceScoresAndALinkOnTheLeafClearsIt)
{
	Position* p = find("f5");
	const Link leaf = p->leaf;
	const Link first = p->links[0];
	// Linking a move that is already linked returns false and overwrites the score without adding
	// a link.
	EXPECT_FALSE(position_add_link(p, {10, first.move})) << "an existing link's score is replaced";
	EXPECT_EQ(p->links[0].score, 10);
	EXPECT_EQ(p->n_link, 2);
	// Linking the leaf's move adds a third link and empties the leaf.
	EXPECT_TRUE(position_add_link(p, {-7, leaf.move}));
	EXPECT_EQ(p->n_link, 3);
	EXPECT_EQ(p->leaf.move, NOMOVE);
	EXPECT_EQ(p->leaf.score, -BOOK_UNKNOWN);
}

TEST_F(HandBuiltBook, SaturatedCountersAreSummedFromTheChildren)
{
	Position* start = find("");
	// With the start's counters at BOOK_SATURATED, book_count_lines sums the children instead: 16
	// lines, no win, 4 draws and 4 losses, the same as negamax gave.
	start->n_lines = BOOK_SATURATED;
	start->n_wins = BOOK_SATURATED;
	const Board initial = after("");
	const BookLines lines = book_count_lines(&book, &initial);
	EXPECT_EQ(lines.lines, 16u);
	EXPECT_EQ(lines.wins, 0u);
	EXPECT_EQ(lines.draws, 4u);
	EXPECT_EQ(lines.losses, 4u);
}

TEST_F(HandBuiltBook, RepairFixesEveryFaultAndDropsIllegalBoards)
{
	Position* p = find("f5");
	// Square 0 is a1, which flips nothing after f5, so the link cannot be played.
	p->links[1].move = 0; // a1: no flips there
	Position* q = find("f5f6");
	// 27 is 3 + 8 * 3, d4, one of the four starting squares.
	q->leaf.move = q->links ? q->links[0].move : 27; // d4: occupied
	Board clash = after("f5d6");
	Position bad = position_make(&clash, 2);
	// x & (0 - x) keeps only the lowest set bit of x, so one square of the player is also given to
	// the opponent.
	bad.board.opponent |= bad.board.player & (0 - bad.board.player); // one square held by both
	// The record bypasses position_array_add, so it is put straight into bucket 0 and counted by
	// hand.
	book.array[0].push_back(std::move(bad));
	++book.n_nodes;
	Board turned;
	const Board line = after("f5d6c3d3");
	// The rotated board goes into bucket 1, which need not be the bucket a lookup hashes it to;
	// the lookup check below needs repair to put it in its own bucket.
	board_symmetry(&line, 3, &turned);
	Position rotated = position_make(&turned, 2);
	book.array[1].push_back(std::move(rotated));
	++book.n_nodes;

	// Standard output is captured and thrown away; only the warnings on standard error are
	// checked.
	const std::string warnings = capture_stderr([&] { capture_stdout([&] { book_check_and_repair(&book); }); });
	EXPECT_NE(warnings.find("link A1 is wrong"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("leaf D4 is wrong"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("Board is illegal: Two discs on the same square?"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("board is not unique"), std::string::npos) << warnings;
	int n = 0;
	book_for_each(&book, [&](const Position& r) {
		char text[64];
		EXPECT_EQ(position_fault(&r, text), nullptr);
		// Finding each record at its own address shows that it sits in the bucket its board hashes
		// to.
		EXPECT_EQ(book_find_position(&book, &r.board), &r) << "every record in its own bucket";
		++n;
	});
	EXPECT_EQ(n, 6) << "five records and the rotated one, the illegal board dropped";
	EXPECT_EQ(book.n_nodes, 6);
}

TEST_F(BookTest, InformationOfAnEmptyBook)
{
	// Printing is enabled only around the call, so the information reaches the captured output and
	// later tests print nothing.
	ui_printf_enable(true);
	const std::string out = capture_stdout([&] { book_print_info(&book); });
	ui_printf_enable(false);
	EXPECT_NE(out.find("Positions: 0 (moves = 0 links + 0 leaves);\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Hash balance: 0 < 0 < 0\n"), std::string::npos) << out;
}

} // namespace
