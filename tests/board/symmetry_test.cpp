/*
 * Checks the eight board symmetries and the hash tables against independent computations.
 * board_symmetry must move discs exactly as symmetry_square moves single squares, board_unique
 * must pick the smallest image in (player, opponent) order, and the position hash must be the XOR
 * of byte-wise table lookups.
 */
#include "engine/board/position_code.h"
#include "engine/board/random.h"
#include "tests/test_support.h"

namespace {

TEST(Symmetry, ImagesMoveEachDiscLikeItsSquare)
{
	// Uses 300 random positions from seed 17, each tested under all eight symmetry indices.
	for (const Board& b : random_positions(300, 17)) {
		for (int s = 0; s < 8; ++s) {
			Board image;
			board_symmetry(&b, s, &image);
			u64 expected_p = 0, expected_o = 0;
			for (int x = 0; x < 64; ++x) {
				if (b.player & x_to_bit[x]) expected_p |= x_to_bit[symmetry_square(x, s)];
				if (b.opponent & x_to_bit[x]) expected_o |= x_to_bit[symmetry_square(x, s)];
			}
			ASSERT_EQ(image.player, expected_p) << s;
			ASSERT_EQ(image.opponent, expected_o) << s;
		}
	}
}

TEST(Symmetry, SquareImages)
{
	// a1 -> h1 (row mirror), a8 (column mirror), h8 (half turn); b1 -> a2 (transpose)
	EXPECT_EQ(symmetry_square(0, 1), 7);
	EXPECT_EQ(symmetry_square(0, 2), 56);
	EXPECT_EQ(symmetry_square(0, 3), 63);
	EXPECT_EQ(symmetry_square(1, 4), 8);
	// Indices compose here: 5 is the row mirror of index 1 followed by the transpose of index 4,
	// so b1 (1) goes to g1 (6), then to a7 (48).
	EXPECT_EQ(symmetry_square(1, 5), 48); // b1 -> g1 -> a7
	EXPECT_EQ(symmetry_square(PASS, 5), PASS);
	EXPECT_EQ(symmetry_square(NOMOVE, 7), NOMOVE);
}

TEST(Symmetry, UniqueImageIsSharedBySymmetricPositions)
{
	for (const Board& b : random_positions(500, 23)) {
		Board canonical;
		const int s = board_unique(&b, &canonical);
		Board image;
		board_symmetry(&b, s, &image);
		ASSERT_TRUE(board_equal(&image, &canonical));
		for (int t = 0; t < 8; ++t) {
			Board other, other_canonical;
			board_symmetry(&b, t, &other);
			board_unique(&other, &other_canonical);
			ASSERT_TRUE(board_equal(&other_canonical, &canonical));
			// No image of the position may compare below the canonical one, comparing player bits
			// first and opponent bits on ties.
			ASSERT_FALSE(other.player < canonical.player || (other.player == canonical.player && other.opponent < canonical.opponent));
		}
	}
}

TEST(Symmetry, TiesKeepTheSmallestIndex)
{
	Board b, u;
	board_init(&b);
	// The start position returns 0, so the identity is kept among equal smallest images.
	EXPECT_EQ(board_unique(&b, &u), 0);
	EXPECT_TRUE(board_equal(&b, &u));
}

TEST(PositionCode, GeneratorAndTables)
{
	Random r;
	random_seed(&r, RANDOM_DEFAULT_SEED);
	// x1 = (a·x + 11) mod 2^48 from the seed, then the high 32 bits of two steps.
	const u64 a = 0x5DEECE66DULL, m = (1ULL << 48) - 1;
	const u64 x1 = (a * RANDOM_DEFAULT_SEED + 11) & m, x2 = (a * x1 + 11) & m;
	EXPECT_EQ(random_get(&r), (x1 >> 16) << 32 | (x2 >> 16));

	for (int i = 0; i < 16; ++i)
		for (int j = 0; j < 256; ++j) ASSERT_GE(bit_count(hash_code_table[i][j]), 8);
	for (int i = 0; i < 64; ++i)
		for (int j = 0; j < 60; ++j) ASSERT_GE(bit_count(hash_move_table[i][j]), 8);
	// Both tables are drawn from the same seed, so they start alike.
	EXPECT_EQ(hash_code_table[0][0], hash_move_table[0][0]);

	Board b;
	board_init(&b);
	u64 h = 0;
	// Byte i of the player bits indexes table i, and byte i of the opponent bits indexes table i +
	// 8.
	for (int i = 0; i < 8; ++i) h ^= hash_code_table[i][b.player >> (8 * i) & 0xFF] ^ hash_code_table[i + 8][b.opponent >> (8 * i) & 0xFF];
	EXPECT_EQ(position_hash(&b), h);
}

} // namespace
