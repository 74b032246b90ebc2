// A fixed set of midgame positions for the micro-benchmarks: random legal
// play from the start with a fixed seed, kept between 20 and 40 discs.
#pragma once

#include "engine/board/board.h"

#include <vector>

std::vector<Board> bench_positions(int n);
