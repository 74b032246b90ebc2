#include "frontend/model/clock.h"

namespace mivaro {

void restart_clock(Clocks& clocks, int turn, std::uint32_t now)
{
	clocks.svtick = now;
	clocks.nextsec = 1;
	clocks.dturn = turn;
	clocks.dtick = clocks.bwtick[turn - 1];
}

std::int32_t update_time(Clocks& clocks, std::uint32_t now)
{
	// Unsigned, so that the tick counter wrapping around costs nothing.
	const std::uint32_t elapsed = now - clocks.svtick;
	if (elapsed < static_cast<std::uint32_t>(clocks.nextsec)) return -1;
	clocks.svtick += elapsed;
	// The modulo also tames a clock read from a file that was already past
	// the limit.
	clocks.dtick = static_cast<std::int32_t>((static_cast<std::int64_t>(clocks.dtick) + elapsed) % CLOCK_WRAP);
	clocks.bwtick[clocks.dturn - 1] = clocks.dtick;
	return clocks.dtick;
}

bool updated_time(Clocks& clocks, std::uint32_t now, std::string& shown)
{
	const std::int32_t t = update_time(clocks, now);
	if (t < 0) return false;
	clocks.nextsec = time_string(shown, t);
	return true;
}

int time_string(std::string& s, std::int32_t ticks)
{
	// A clock from a damaged file may be negative or past the limit.
	if (ticks < 0) ticks = 0;
	const std::int32_t seconds = ticks / TICKS_PER_SECOND;
	s = "0:00:00";
	s[0] = static_cast<char>('0' + seconds / 3600 % 10);
	s[2] = static_cast<char>('0' + seconds / 600 % 6);
	s[3] = static_cast<char>('0' + seconds / 60 % 10);
	s[5] = static_cast<char>('0' + seconds / 10 % 6);
	s[6] = static_cast<char>('0' + seconds % 10);
	return TICKS_PER_SECOND - ticks % TICKS_PER_SECOND;
}

} // namespace mivaro
