#include "engine/board/stability.h"

#include <cstring>

static unsigned char edge_stability_table[256 * 256];

// Fills empty square e of a line for the side owning p and turns over the
// runs of o that e closes against p on either side.
static void line_play(unsigned* p, unsigned* o, int e)
{
	unsigned f = 0;
	int k = e + 1;
	while (k < 8 && (*o >> k & 1)) ++k;
	if (k < 8 && k > e + 1 && (*p >> k & 1)) f |= ((1u << k) - 1) & ~((2u << e) - 1);
	k = e - 1;
	while (k >= 0 && (*o >> k & 1)) --k;
	if (k >= 0 && k < e - 1 && (*p >> k & 1)) f |= ((1u << e) - 1) & ~((2u << k) - 1);
	*p |= f | (1u << e);
	*o &= ~f;
}

// A disc is stable when it stays its owner's whatever fills the line's empty
// squares: it must be stable in every position one disc fuller, whoever
// plays there. Lines are taken from the fullest down, so those positions
// are already in the table.
void edge_stability_init()
{
	for (int discs = 8; discs >= 0; --discs) {
		for (unsigned i = 0; i < 65536; ++i) {
			const unsigned p = i >> 8, o = i & 0xFF;
			if ((p & o) || bit_count(p | o) != discs) continue;
			unsigned s = p;
			for (unsigned empties = ~(p | o) & 0xFF; empties && s; empties &= empties - 1) {
				const int e = first_bit(empties);
				unsigned pp = p, oo = o;
				line_play(&pp, &oo, e);
				s &= edge_stability_table[pp << 8 | oo];
				pp = p, oo = o;
				line_play(&oo, &pp, e);
				s &= edge_stability_table[pp << 8 | oo];
			}
			edge_stability_table[i] = static_cast<unsigned char>(s);
		}
	}
}

unsigned char edge_stability(unsigned p, unsigned o)
{
	return edge_stability_table[(p & 0xFF) << 8 | (o & 0xFF)];
}

// Column a gathered into a byte, row 1 in bit 0: the multiply moves bit 8r
// to bit 56 + r without carries.
static inline unsigned column_a_to_byte(u64 b)
{
	return static_cast<unsigned>(((b & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}

// The multiply puts bit r at square h(8 - r) without carries; the byte swap
// and shift move that column to a, row r + 1.
static inline u64 byte_to_column_a(unsigned b)
{
	return vertical_mirror((b * 0x8040201008040201ULL) & 0x8080808080808080ULL) >> 7;
}

u64 edge_stable_discs(u64 P, u64 O)
{
	u64 s = edge_stability_table[(P & 0xFF) << 8 | (O & 0xFF)];
	s |= static_cast<u64>(edge_stability_table[(P >> 56) << 8 | (O >> 56)]) << 56;
	s |= byte_to_column_a(edge_stability_table[column_a_to_byte(P) << 8 | column_a_to_byte(O)]);
	s |= byte_to_column_a(edge_stability_table[column_a_to_byte(P >> 7) << 8 | column_a_to_byte(O >> 7)]) << 7;
	return s;
}

// Squares whose line in one direction is full. Empty squares are spread
// along the direction both ways by 1, 2 and 4 steps; `up` and `down` are the
// squares a step towards higher or lower squares may land on without
// wrapping around the board, narrowed as the steps double. What the empty
// squares do not reach lies on a full line.
static inline u64 full_lines(u64 occupied, int shift, u64 up, u64 down)
{
	u64 e = ~occupied;
	for (int k = shift; k < 8 * shift; k *= 2) {
		e |= ((e << k) & up) | ((e >> k) & down);
		up &= up << k;
		down &= down >> k;
	}
	return ~e;
}

int get_stability(u64 P, u64 O)
{
	const u64 occupied = P | O;
	const u64 not_a = 0xFEFEFEFEFEFEFEFEULL, not_h = 0x7F7F7F7F7F7F7F7FULL;
	// Rows and columns: AND-folding each line onto its first square tells
	// whether it is full; a multiply spreads the answer back over the line.
	u64 row = occupied & (occupied >> 1);
	row &= row >> 2;
	row &= row >> 4;
	const u64 full_h = (row & 0x0101010101010101ULL) * 0xFF;
	u64 column = occupied & (occupied >> 8);
	column &= column >> 16;
	column &= column >> 32;
	const u64 full_v = (column & 0xFF) * 0x0101010101010101ULL;
	const u64 full_d9 = full_lines(occupied, 9, not_a, not_h);
	const u64 full_d7 = full_lines(occupied, 7, not_h, not_a);
	const u64 inner = P & 0x007E7E7E7E7E7E00ULL;

	u64 stable = edge_stable_discs(P, O) | (inner & full_h & full_v & full_d9 & full_d7);
	if (stable == 0) return 0;

	// A disc is stable when, in each direction, its line is full or a
	// neighbour along it is stable.
	for (u64 previous = 0; previous != stable;) {
		previous = stable;
		const u64 h = full_h | (stable >> 1) | (stable << 1);
		const u64 v = full_v | (stable >> 8) | (stable << 8);
		const u64 d9 = full_d9 | (stable >> 9) | (stable << 9);
		const u64 d7 = full_d7 | (stable >> 7) | (stable << 7);
		stable |= inner & h & v & d9 & d7;
	}
	return bit_count(stable);
}
