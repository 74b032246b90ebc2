// The front-end's random source: a generator with a settable 32-bit seed
// and 16-bit draws, so that book choices depend only on the game's seed and
// the position (the model reseeds it before each position is looked at).
#pragma once

#include <cstdint>

namespace mivaro {

struct Random {
	std::uint32_t state = 1;
};

void random_seed(Random& random, std::int32_t seed);
std::int16_t random_draw(Random& random);

} // namespace mivaro
