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

// Probcut's error model: the standard deviation, in discs, of a depth-D
// search's score around that of a depth-V search at E empties (V = 0: the
// evaluation), sigma = square * x^2 + linear * x + constant with
// x = empties * E + depth * D + verify * V. `vexo-learn probcut` measures it
// for a weight file.
struct ProbcutModel {
	double empties, depth, verify;
	double square, linear, constant;
};
// Fitted for data/eval.dat on 450 tournament positions of 2019-2020, games
// the weights never saw: 10 to 54 empties, every depth to 14 against every
// shallower one. Its sigmas are wide (2.9 discs for depth 16 at 40
// empties) because these weights' shallow scores stray that far: narrower
// margins cut the opening's close moves wrongly.
inline constexpr ProbcutModel PROBCUT_MODEL = {-0.02383935, 0.14004896, -0.31248084, 0.01403147, 1.88180074, 5.1850584};
// The model the searches use: PROBCUT_MODEL unless a tool comparing models
// sets another between searches.
extern ProbcutModel probcut_model;

static inline double probcut_model_sigma(const ProbcutModel& m, int E, int D, int V)
{
	const double x = m.empties * E + m.depth * D + m.verify * V;
	return m.square * x * x + m.linear * x + m.constant;
}

// The verification depth of a probcut at depth D, given the option
// probcut-d (the share of the depth).
int probcut_verify_depth(int depth, double probcut_d);

// floor(log2(n)), the cost stored with a result.
int search_cost(unsigned long long n_nodes);
