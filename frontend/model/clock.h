// The two players' clocks in ticks (1/60 s): the clock of the side to move
// runs while the program waits for a person or for the engine, and its
// display changes once per second.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mivaro {

inline constexpr std::int32_t TICKS_PER_SECOND = 60;
// A clock that reaches 10 hours starts again from 0: the display has one
// hour digit.
inline constexpr std::int32_t CLOCK_WRAP = 10 * 3600 * TICKS_PER_SECOND;

struct Clocks {
	std::array<std::int32_t, 2> bwtick{}; // black's and white's time used
	int dturn = 1;                        // whose clock runs: 1 black, 2 white
	std::int32_t dtick = 0;               // the running clock's value
	std::uint32_t svtick = 0;             // tick count of the last update
	std::int32_t nextsec = 1;             // ticks until the display changes
};

// Starts the clock of `turn` from its stored value at tick count `now`.
void restart_clock(Clocks& clocks, int turn, std::uint32_t now);
// Adds the time since the last update to the running clock once the
// displayed second may have changed; returns the running clock, or -1 when
// it is too early and nothing changed.
std::int32_t update_time(Clocks& clocks, std::uint32_t now);
// update_time, and when it changed the clock, `shown` := its new display.
bool updated_time(Clocks& clocks, std::uint32_t now, std::string& shown);
// `s` := "h:mm:ss" for `ticks`; returns the ticks until the next full
// second.
int time_string(std::string& s, std::int32_t ticks);

} // namespace mivaro
