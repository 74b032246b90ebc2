// Probcut's error model measured on a weight file: how far a shallow
// search's score lies from a deeper one's, by empty squares and depths, and
// the model's constants fitted to those spreads.
#pragma once

#include "engine/board/board.h"
#include "engine/search/midgame.h"

#include <vector>

// The spread of deep minus shallow scores at one (empties, depth, verify
// depth); the depth equals the empties for an exact deep score.
struct ProbcutCell {
	int empties, depth, verify;
	long long n;
	double mean, sigma;
};

// Searches each board at depths 0 (the evaluation) to max_depth (less than
// its empties) and exactly when it has at most exact_empties, on `threads`
// threads, and gathers the pairs the engine's probcut compares (each depth
// from 4 with its verify depth, and with the evaluation). Each search starts
// from wiped tables: the cells are a function of the boards alone.
std::vector<ProbcutCell> probcut_measure(const std::vector<Board>& boards, int max_depth, int exact_empties, int threads);

// Least squares on the cells' sigmas (weighted by their counts) from
// `start`; cells of fewer than 10 pairs are left out.
ProbcutModel probcut_fit(const std::vector<ProbcutCell>& cells, const ProbcutModel& start);

// Root mean square distance of a model's sigmas to the cells'.
double probcut_model_error(const std::vector<ProbcutCell>& cells, const ProbcutModel& model);
