// Stable discs: a lower bound of the discs of the side to move that can
// never be turned over, used to bound the final score.
#pragma once

#include "engine/board/bit.h"

void edge_stability_init();
int get_stability(u64 player, u64 opponent);

// The discs of `player` stable along the four edges.
u64 edge_stable_discs(u64 player, u64 opponent);

// Stable discs of `player` on one line of eight squares (bytes p and o).
unsigned char edge_stability(unsigned p, unsigned o);
