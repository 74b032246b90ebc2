#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/stability.h"
#include "tests/test_support.h"

#include <utility>

namespace {

// The line after the side owning p fills empty square e, square by square.
void reference_line_play(unsigned* p, unsigned* o, int e)
{
	*p |= 1u << e;
	for (const int d : {1, -1}) {
		int k = e + d;
		unsigned run = 0;
		for (; k >= 0 && k < 8 && (*o >> k & 1); k += d) run |= 1u << k;
		if (k >= 0 && k < 8 && (*p >> k & 1)) *p |= run, *o &= ~run;
	}
}

// The discs of s that stay p's down every way of filling the line.
unsigned reference_edge_stable(unsigned p, unsigned o, unsigned s)
{
	s &= p;
	for (int e = 0; e < 8 && s; ++e) {
		if ((p | o) >> e & 1) continue;
		unsigned pp = p, oo = o;
		reference_line_play(&pp, &oo, e);
		s = reference_edge_stable(pp, oo, s);
		pp = p, oo = o;
		reference_line_play(&oo, &pp, e);
		s = reference_edge_stable(pp, oo, s);
	}
	return s;
}

TEST(EdgeStability, EveryLineAgainstTheExhaustiveFill)
{
	for (unsigned p = 0; p < 256; ++p)
		for (unsigned o = 0; o < 256; ++o)
			if (!(p & o)) {
				ASSERT_EQ(edge_stability(p, o), reference_edge_stable(p, o, p)) << std::hex << p << " " << o;
			}
}

TEST(EdgeStability, LineExamples)
{
	// p, o, stable discs of p
	const unsigned cases[][3] = {
	    {0x01, 0x00, 0x01}, // a lone corner
	    {0x02, 0x00, 0x00}, // a lone b-square
	    {0x07, 0x00, 0x07}, // a block from the corner
	    {0x0F, 0xF0, 0x0F}, // a full line: every disc
	    {0x80, 0x7F, 0x80}, // full line, only the corner is ours
	    {0x06, 0x01, 0x00}, // can be taken back from the other side
	    {0x81, 0x00, 0x81}, // both corners
	    {0x01, 0x01, 0x00}, // overlapping discs: no valid line
	    {0x3C, 0x00, 0x00}, // centre block: can be flanked
	};
	for (const auto& c : cases) EXPECT_EQ(edge_stability(c[0], c[1]), c[2]) << std::hex << c[0] << " " << c[1];
}

TEST(EdgeStability, MirrorSymmetric)
{
	auto rev = [](unsigned b) { return static_cast<unsigned>(horizontal_mirror(b) & 0xFF); };
	for (unsigned p = 0; p < 256; ++p)
		for (unsigned o = 0; o < 256; ++o)
			if (!(p & o)) {
				ASSERT_EQ(edge_stability(rev(p), rev(o)), rev(edge_stability(p, o)));
			}
}

TEST(Stability, SimplePositions)
{
	Board b;
	board_init(&b);
	EXPECT_EQ(get_stability(b.player, b.opponent), 0);
	EXPECT_EQ(get_stability(0xFFFFFFFF00000000ULL, 0x00000000FFFFFFFFULL), 32);
	EXPECT_EQ(get_stability(0xF0F0F0F0F0F0F0F0ULL, 0x0F0F0F0F0F0F0F0FULL), 32);
	EXPECT_EQ(get_stability(~0ULL, 0), 64);
	// The four corners.
	EXPECT_EQ(get_stability(0x8100000000000081ULL, 0x0000001818000000ULL), 4);
	// A filled corner triangle is stable right through the interior.
	EXPECT_EQ(get_stability(0x0000000000010307ULL, 0x0000001818000000ULL), 6);
}

// The stable discs square by square: the edge lines' own, then inner discs
// whose line in each direction is full or has a stable disc next to them,
// until nothing changes.
int reference_stability(u64 P, u64 O)
{
	const u64 occupied = P | O;
	const auto on_board = [](int r, int c) { return 0 <= r && r < 8 && 0 <= c && c < 8; };
	const auto line_full = [&](int r0, int c0, int dr, int dc) {
		for (const int sign : {1, -1})
			for (int r = r0 + sign * dr, c = c0 + sign * dc; on_board(r, c); r += sign * dr, c += sign * dc)
				if (!(occupied >> (8 * r + c) & 1)) return false;
		return true;
	};
	u64 stable = edge_stable_discs(P, O);
	for (bool changed = true; changed;) {
		changed = false;
		for (int r = 1; r < 7; ++r)
			for (int c = 1; c < 7; ++c) {
				const int x = 8 * r + c;
				if (!(P >> x & 1) || (stable >> x & 1)) continue;
				bool held = true;
				for (const auto& [dr, dc] : {std::pair{0, 1}, {1, 0}, {1, 1}, {1, -1}}) {
					const bool neighbour = (stable >> (x + 8 * dr + dc) & 1) || (stable >> (x - 8 * dr - dc) & 1);
					held = held && (neighbour || line_full(r, c, dr, dc));
				}
				if (held) stable |= 1ULL << x, changed = true;
			}
	}
	return bit_count(stable);
}

TEST(Stability, MatchesTheSquareBySquareDefinition)
{
	for (const Board& b : random_positions(20000, 13)) {
		ASSERT_EQ(get_stability(b.player, b.opponent), reference_stability(b.player, b.opponent));
		ASSERT_EQ(get_stability(b.opponent, b.player), reference_stability(b.opponent, b.player));
	}
}

// A disc counted stable is never turned over: in random continuations to the
// end of the game, at least that many of the side's discs keep their colour.
TEST(Stability, IsALowerBoundInRandomPlayouts)
{
	Random r;
	random_seed(&r, 11);
	for (const Board& start : random_positions(3000, 5)) {
		const int stable = get_stability(start.player, start.opponent);
		for (int playout = 0; playout < 4; ++playout) {
			u64 mine = start.player, theirs = start.opponent; // colours of the side to move at the start
			bool my_turn = true;
			for (;;) {
				u64 P = my_turn ? mine : theirs, O = my_turn ? theirs : mine;
				u64 moves = get_moves(P, O);
				if (moves == 0) {
					if (!can_move(O, P)) break;
					my_turn = !my_turn;
					continue;
				}
				for (u64 k = random_get(&r) % static_cast<u64>(bit_count(moves)); k; --k) moves &= moves - 1;
				const int x = first_bit(moves);
				const u64 f = flip(x, P, O);
				P ^= f | x_to_bit[x];
				O ^= f;
				(my_turn ? mine : theirs) = P;
				(my_turn ? theirs : mine) = O;
				my_turn = !my_turn;
			}
			ASSERT_GE(bit_count(start.player & mine), stable);
		}
	}
}

} // namespace
