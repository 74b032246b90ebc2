// The midgame search: principal-variation and null-window searches with the
// transposition tables, stability and enhanced transposition cut-offs,
// probcut, and cheaper searches near the leaves.
#pragma once

#include "engine/search/search.h"

struct SplitPoint; // parallel search: none in a single-threaded search

int PVS_midgame(Search* search, int alpha, int beta, int depth, SplitPoint* parent_split_point);
int NWS_midgame(Search* search, int alpha, int depth, SplitPoint* parent_split_point);
int PVS_shallow(Search* search, int alpha, int beta, int depth);
int NWS_shallow(Search* search, int alpha, int depth, HashTable* table);

// Thresholds of the stability cut-off by empties (99: never tried).
extern const int NWS_STABILITY_THRESHOLD[61];
extern const int PVS_STABILITY_THRESHOLD[61];

// floor(log2(n)), the cost stored with a result.
int search_cost(unsigned long long n_nodes);
