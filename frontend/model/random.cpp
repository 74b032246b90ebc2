#include "frontend/model/random.h"

namespace mivaro {

namespace {

// The minimal standard generator: x ← 16807·x mod (2^31 − 1). Its state
// must stay in 1 … 2^31 − 2, where it never reaches 0.
constexpr std::uint64_t MODULUS = 0x7FFFFFFF;
constexpr std::uint64_t MULTIPLIER = 16807;

} // namespace

void random_seed(Random& random, std::int32_t seed)
{
	const std::uint32_t s = static_cast<std::uint32_t>(seed) % MODULUS;
	random.state = s == 0 ? 1 : s;
}

std::int16_t random_draw(Random& random)
{
	random.state = static_cast<std::uint32_t>(random.state * MULTIPLIER % MODULUS);
	return static_cast<std::int16_t>(random.state & 0xFFFF);
}

} // namespace mivaro
