// A bitboard perft written the obvious way, as a yardstick: eight
// directions in a loop for the flips and the moves, bulk counting at the
// last ply.
#pragma once

#include <cstdint>

std::uint64_t naive_perft(std::uint64_t player, std::uint64_t opponent, int depth);
