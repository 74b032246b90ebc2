#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "tests/test_support.h"

namespace {

TEST(Flip, InitialPosition)
{
	Board b;
	board_init(&b);
	EXPECT_EQ(get_moves(b.player, b.opponent), x_to_bit[19] | x_to_bit[26] | x_to_bit[37] | x_to_bit[44]);
	EXPECT_EQ(flip(37, &b), x_to_bit[36]);
	EXPECT_EQ(flip(PASS, &b), 0u);
	EXPECT_EQ(flip(NOMOVE, &b), 0u);
	EXPECT_EQ(x_to_bit[PASS], 0u);
	EXPECT_EQ(x_to_bit[NOMOVE], 0u);
}

// Every empty square of thousands of positions from real play, and of the
// same positions with the sides exchanged, against the one-square-at-a-time
// reference.
TEST(Flip, MatchesReferenceOnRandomPositions)
{
	for (const Board& b : random_positions(4000, 1)) {
		for (const Board& s : {b, Board{b.opponent, b.player}}) {
			ASSERT_EQ(get_moves(s.player, s.opponent), reference_moves(s.player, s.opponent));
			for (int x = 0; x < 64; ++x) {
				if ((s.player | s.opponent) & x_to_bit[x]) continue;
				ASSERT_EQ(flip(x, &s), reference_flip(x, s.player, s.opponent)) << x;
			}
		}
	}
}

// Runs along every line up to the edges, where wrapping would show.
TEST(Flip, LongRunsToEveryEdge)
{
	Random r;
	random_seed(&r, 7);
	for (int i = 0; i < 200000; ++i) {
		const u64 a = random_get(&r), c = random_get(&r);
		// Mostly opponent discs with a few of ours: long runs everywhere.
		const u64 P = a & c & random_get(&r), O = ~P & (random_get(&r) | random_get(&r));
		const int x = static_cast<int>(random_get(&r) % 64);
		const u64 free = ~x_to_bit[x];
		ASSERT_EQ(flip(x, P & free, O & free), reference_flip(x, P & free, O & free));
		ASSERT_EQ(get_moves(P, O), reference_moves(P, O));
	}
}

TEST(MoveList, ListsLegalMovesInSquareOrderWithFlips)
{
	for (const Board& b : random_positions(500, 3)) {
		MoveList list;
		movelist_get_moves(&list, &b);
		u64 seen = 0;
		int previous = -1, n = 0;
		for (const Move* m = list.move[0].next; m; m = m->next, ++n) {
			EXPECT_GT(m->x, previous);
			previous = m->x;
			EXPECT_EQ(m->flipped, reference_flip(m->x, b.player, b.opponent));
			EXPECT_EQ(m->cost, 0u);
			seen |= x_to_bit[m->x];
		}
		EXPECT_EQ(n, list.n_moves);
		EXPECT_EQ(seen, reference_moves(b.player, b.opponent));
	}
}

// Reachable positions have at most 33 moves, but a board set from text may
// have more: the list must hold them all.
TEST(MoveList, CrowdedBoardsFillTheListWithoutOverflow)
{
	const Board crowded[] = {{0x0488380004752402ULL, 0x0056446852005220ULL}, {0x0408382440261000ULL, 0x0250465202486e00ULL}};
	const int expected[] = {33, 35};
	for (int i = 0; i < 2; ++i) {
		MoveList list;
		movelist_get_moves(&list, &crowded[i]);
		EXPECT_EQ(list.n_moves, expected[i]);
		EXPECT_EQ(bit_count(reference_moves(crowded[i].player, crowded[i].opponent)), expected[i]);
	}
	Board empty_board = {0, 0};
	MoveList list;
	movelist_get_moves(&list, &empty_board);
	EXPECT_EQ(list.n_moves, 0);
	EXPECT_EQ(list.move[0].next, nullptr);
}

TEST(BoardPlay, PlayAndPassRecords)
{
	Board b;
	board_init(&b);
	Move m;
	board_get_move(&b, 37, &m);
	board_play(&b, &m);
	EXPECT_EQ(b.player, BOARD_INITIAL_OPPONENT & ~x_to_bit[36]);
	EXPECT_EQ(b.opponent, BOARD_INITIAL_PLAYER | x_to_bit[36] | x_to_bit[37]);
	const Board before = b;
	board_get_move(&b, PASS, &m);
	board_play(&b, &m);
	EXPECT_EQ(b.player, before.opponent);
	EXPECT_EQ(b.opponent, before.player);
}

} // namespace
