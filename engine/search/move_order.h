// Move ordering: every move of a list gets a value (hash moves, wipe-outs,
// square values, parity, mobility, stability, shallow searches), and the
// lists are sorted or searched best first.
#pragma once

#include "engine/search/search.h"

void movelist_rate(MoveList* movelist, Search* search, const HashInfo* hash_info, int alpha, int sort_depth);
void movelist_sort(MoveList* movelist);
void movelist_sort_by_cost(MoveList* movelist);
// The best of the moves after `previous`, moved to follow it; null at the end.
Move* movelist_best_next(Move* previous);

int get_potential_mobility(u64 player, u64 opponent);
int get_corner_stability(u64 player);
int get_edge_stability(u64 player, u64 opponent);
