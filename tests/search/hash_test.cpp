#include "engine/search/hash.h"
#include "tests/test_support.h"

#include <thread>

namespace {

class HashTest : public testing::Test {
protected:
	void SetUp() override
	{
		hash_init(&table, 1024);
		hash_new_date(&table);
	}
	void TearDown() override { hash_release(&table); }
	HashInfo get(const Board& b, u64 code = 0)
	{
		HashInfo info;
		EXPECT_TRUE(hash_lookup(&table, &b, code, &info));
		return info;
	}
	HashTable table{};
	// Distinct positions; the tests choose the codes, so they share buckets.
	const Board a = {1, 2}, b = {4, 8}, c = {16, 32}, d = {64, 128}, e = {256, 512};
};

TEST_F(HashTest, MissValues)
{
	HashInfo info;
	EXPECT_FALSE(hash_lookup(&table, &a, 0, &info));
	EXPECT_EQ(info.lower, -127);
	EXPECT_EQ(info.upper, 127);
	EXPECT_EQ(info.move[0], NOMOVE);
	EXPECT_EQ(info.move[1], NOMOVE);
	EXPECT_EQ(info.depth, 0);
}

TEST_F(HashTest, NewSlotsKeepTheBoundTheWindowProves)
{
	hash_record(&table, &a, 0, 10, 5, 3, -10, 10, 4, 19); // exact
	HashInfo info = get(a);
	EXPECT_EQ(info.lower, 4);
	EXPECT_EQ(info.upper, 4);
	EXPECT_EQ(info.move[0], 19);
	EXPECT_EQ(info.depth, 10);
	EXPECT_EQ(info.selectivity, 5);
	EXPECT_EQ(info.cost, 3);

	hash_record(&table, &b, 0, 10, 5, 3, -10, 10, -12, 19); // fail low
	info = get(b);
	EXPECT_EQ(info.lower, -64);
	EXPECT_EQ(info.upper, -12);
	EXPECT_EQ(info.move[0], NOMOVE);

	hash_record(&table, &c, 0, 10, 5, 3, -10, 10, -64, 26); // fail low at -64 keeps the move
	EXPECT_EQ(get(c).move[0], 26);

	hash_record(&table, &d, 0, 10, 5, 3, -10, 10, 30, 37); // fail high
	info = get(d);
	EXPECT_EQ(info.lower, 30);
	EXPECT_EQ(info.upper, 64);
	EXPECT_EQ(info.move[0], 37);
}

TEST_F(HashTest, SameLevelTightensOtherLevelReplacesCrossingResets)
{
	hash_record(&table, &a, 0, 8, 5, 2, -10, 10, 20, 19); // [20, 64]
	hash_record(&table, &a, 0, 8, 5, 4, -10, 20, 25, 26); // fails high again: lower 25
	HashInfo info = get(a);
	EXPECT_EQ(info.lower, 25);
	EXPECT_EQ(info.upper, 64);
	EXPECT_EQ(info.move[0], 26);
	EXPECT_EQ(info.move[1], 19);
	EXPECT_EQ(info.cost, 4);

	hash_record(&table, &a, 0, 9, 5, 1, -10, 10, -20, 44); // deeper: replaces both bounds
	info = get(a);
	EXPECT_EQ(info.lower, -64);
	EXPECT_EQ(info.upper, -20);
	EXPECT_EQ(info.depth, 9);
	EXPECT_EQ(info.cost, 4) << "cost keeps the maximum";
	EXPECT_EQ(info.move[0], 26) << "a fail low names no move";

	hash_record(&table, &a, 0, 9, 5, 1, -10, 10, 0, 44); // exact 0 above the upper -20: crossing
	info = get(a);
	EXPECT_EQ(info.lower, 0);
	EXPECT_EQ(info.upper, 0);
	EXPECT_EQ(info.move[0], 44);
	EXPECT_EQ(info.move[1], NOMOVE);
	EXPECT_EQ(info.cost, 1) << "a reset slot takes the new cost";
}

TEST_F(HashTest, ReplacementOrder)
{
	// Four positions fill a bucket; the fifth replaces the lowest writable
	// level: oldest date, then cost, selectivity, depth; ties the first.
	hash_record(&table, &a, 0, 10, 5, 9, -64, 64, 0, 19);
	hash_record(&table, &b, 0, 10, 5, 2, -64, 64, 0, 19);
	hash_record(&table, &c, 0, 10, 3, 2, -64, 64, 0, 19);
	hash_record(&table, &d, 0, 9, 3, 2, -64, 64, 0, 19);
	hash_record(&table, &e, 0, 10, 5, 5, -64, 64, 0, 19);
	HashInfo info;
	EXPECT_FALSE(hash_lookup(&table, &d, 0, &info)) << "lowest depth at equal date, cost and selectivity";
	EXPECT_TRUE(hash_lookup(&table, &e, 0, &info));

	hash_new_date(&table);
	hash_lookup(&table, &a, 0, &info); // read: a takes the new date
	hash_record(&table, &d, 0, 20, 5, 20, -64, 64, 0, 19);
	EXPECT_TRUE(hash_lookup(&table, &a, 0, &info)) << "touched in this search";
	EXPECT_FALSE(hash_lookup(&table, &c, 0, &info)) << "old date and lowest selectivity";

	HashTable fresh{};
	hash_init(&fresh, 1024);
	for (const Board* p : {&a, &b, &c, &d}) hash_record(&fresh, p, 0, 10, 5, 2, -64, 64, 0, 19);
	hash_record(&fresh, &e, 0, 10, 5, 2, -64, 64, 0, 19);
	EXPECT_FALSE(hash_lookup(&fresh, &a, 0, &info)) << "a full tie replaces the first slot";
	hash_release(&fresh);
}

TEST_F(HashTest, DatesWrapByWiping)
{
	hash_record(&table, &a, 0, 10, 5, 3, -64, 64, 0, 19);
	table.date = 127;
	hash_new_date(&table);
	EXPECT_EQ(table.date, 1);
	HashInfo info;
	EXPECT_FALSE(hash_lookup(&table, &a, 0, &info));
}

TEST_F(HashTest, InjectAndDropMove)
{
	hash_inject(&table, &a, 0, 12, 5, -2, 6, 19);
	HashInfo info = get(a);
	EXPECT_EQ(info.lower, -2);
	EXPECT_EQ(info.upper, 6);
	EXPECT_EQ(info.move[0], 19);
	EXPECT_EQ(info.cost, 0);
	hash_inject(&table, &a, 0, 12, 5, 0, 10, 19);
	info = get(a);
	EXPECT_EQ(info.lower, 0);
	EXPECT_EQ(info.upper, 6);
	EXPECT_EQ(info.move[0], 19);
	EXPECT_EQ(info.move[1], 19) << "the same move fills both bytes";
	hash_inject(&table, &a, 0, 14, 5, 3, 3, 26);
	info = get(a);
	EXPECT_EQ(info.lower, 3);
	EXPECT_EQ(info.depth, 14);
	EXPECT_EQ(info.move[0], 26);
	EXPECT_EQ(info.move[1], 19);

	hash_drop_move(&table, &a, 0, 26);
	info = get(a);
	EXPECT_EQ(info.move[0], 19);
	EXPECT_EQ(info.move[1], NOMOVE);
	EXPECT_EQ(info.lower, -64);

	// The date used is 1 when the table has none yet.
	HashTable fresh{};
	hash_init(&fresh, 64);
	hash_inject(&fresh, &a, 0, 1, 5, 0, 0, 19);
	EXPECT_EQ(static_cast<std::uint8_t>(fresh.slots[0].data.load() >> 24), 1);
	hash_release(&fresh);
}

TEST_F(HashTest, CopyNeedsEqualSizes)
{
	hash_record(&table, &a, 5, 10, 5, 3, -64, 64, 7, 19);
	HashTable same{}, other{};
	hash_init(&same, 1024);
	hash_init(&other, 2048);
	EXPECT_TRUE(hash_copy(&table, &same));
	EXPECT_EQ(same.date, table.date);
	HashInfo info;
	EXPECT_TRUE(hash_lookup(&same, &a, 5, &info));
	EXPECT_EQ(info.lower, 7);
	EXPECT_FALSE(hash_copy(&table, &other));
	EXPECT_FALSE(hash_lookup(&other, &a, 5, &info));
	hash_release(&same);
	hash_release(&other);
}

// Threads recording and reading the same buckets: every hit is a stored
// result of that very position (never a mix of two positions' data), also
// when the codes sharing a bucket differ in their lowest bits.
TEST(HashConcurrency, SharedBucketsStayConsistent)
{
	HashTable table{};
	hash_init(&table, 64);
	hash_new_date(&table);
	auto work = [&](int id) {
		for (int i = 0; i < 400000; ++i) {
			const int k = (i * 7 + id) % 24; // eight positions for each bucket of four slots
			const Board b = {static_cast<u64>(k + 1), static_cast<u64>(k + 1) << 32};
			const u64 code = static_cast<u64>(k % 3) * 4 + static_cast<u64>(k & 3);
			hash_record(&table, &b, code, k, 5, 1, -64, 64, k, k);
			HashInfo info;
			if (hash_lookup(&table, &b, code, &info)) {
				ASSERT_EQ(info.lower, k);
			}
		}
	};
	std::thread t1(work, 0), t2(work, 5);
	t1.join();
	t2.join();
	hash_release(&table);
}

} // namespace
