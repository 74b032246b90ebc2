#include "frontend/model/clock.h"

#include <gtest/gtest.h>

namespace {

namespace m = mivaro;

TEST(MivaroModelClock, TimeString)
{
	struct Case {
		std::int32_t ticks;
		const char* shown;
		int to_next_second;
	};
	const Case cases[] = {
		{0, "0:00:00", 60},
		{59, "0:00:00", 1},
		{60, "0:00:01", 60},
		{61, "0:00:01", 59},
		{3723 * 60, "1:02:03", 60},
		{(9 * 3600 + 59 * 60 + 59) * 60 + 30, "9:59:59", 30},
		{m::CLOCK_WRAP + 60, "0:00:01", 60}, // past the one hour digit
		{-5, "0:00:00", 60},                  // from a damaged file
	};
	for (const Case& c : cases) {
		std::string s;
		EXPECT_EQ(m::time_string(s, c.ticks), c.to_next_second) << c.ticks;
		EXPECT_EQ(s, c.shown) << c.ticks;
	}
}

// Each row: the running clock's value and when it last changed, the
// display's next change, and the tick count of the update, then what the
// update returns and leaves.
TEST(MivaroModelClock, UpdateTime)
{
	struct Case {
		std::int32_t dtick;
		std::uint32_t svtick;
		std::int32_t nextsec;
		std::uint32_t now;
		std::int32_t result;
		std::int32_t dtick_after;
		std::uint32_t svtick_after;
	};
	const Case cases[] = {
		{0, 1000, 1, 1000, -1, 0, 1000},            // no time passed
		{0, 1000, 1, 1001, 1, 1, 1001},
		{100, 1000, 20, 1019, -1, 100, 1000},       // before the next second
		{100, 1000, 20, 1020, 120, 120, 1020},
		{100, 1000, 20, 1500, 600, 600, 1500},      // late updates keep all time
		{m::CLOCK_WRAP - 10, 0, 1, 10, 0, 0, 10},   // 10 hours start again from 0
		{m::CLOCK_WRAP - 10, 0, 1, 25, 15, 15, 25},
		{5, 0xFFFFFFF0u, 1, 0x10u, 37, 37, 0x10u},  // the tick counter wraps
	};
	for (const Case& c : cases) {
		for (int turn : {1, 2}) {
			m::Clocks clocks;
			clocks.bwtick = {7, 9};
			clocks.bwtick[turn - 1] = c.dtick;
			m::restart_clock(clocks, turn, c.svtick);
			EXPECT_EQ(clocks.dtick, c.dtick);
			clocks.nextsec = c.nextsec;
			EXPECT_EQ(m::update_time(clocks, c.now), c.result) << c.now;
			EXPECT_EQ(clocks.dtick, c.dtick_after);
			EXPECT_EQ(clocks.svtick, c.svtick_after);
			EXPECT_EQ(clocks.bwtick[turn - 1], c.result < 0 ? c.dtick : c.dtick_after);
			EXPECT_EQ(clocks.bwtick[2 - turn], turn == 1 ? 9 : 7); // the other clock stands
		}
	}
}

// The displayed clock changes once per second: between two full seconds
// the updates change nothing.
TEST(MivaroModelClock, UpdatedTimeFollowsSeconds)
{
	m::Clocks clocks;
	clocks.bwtick = {90, 0};
	m::restart_clock(clocks, 1, 500);
	std::string shown;
	ASSERT_TRUE(m::updated_time(clocks, 501, shown));
	EXPECT_EQ(shown, "0:00:01");
	EXPECT_EQ(clocks.nextsec, 29);
	shown.clear();
	EXPECT_FALSE(m::updated_time(clocks, 529, shown));
	EXPECT_TRUE(shown.empty());
	ASSERT_TRUE(m::updated_time(clocks, 530, shown));
	EXPECT_EQ(shown, "0:00:02");
	EXPECT_EQ(clocks.bwtick[0], 120);
	EXPECT_EQ(clocks.nextsec, 60);
}

} // namespace
