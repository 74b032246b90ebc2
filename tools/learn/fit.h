// Fitting the pattern weights of every stage to labelled positions by least
// squares, the weights of mirror-image configurations tied as the weight
// file ties them.
#pragma once

#include "tools/eval_file/eval_file_writer.h"
#include "tools/learn/positions.h"

struct FitOptions {
	int epochs = 80;
	int neighbours = 1;         // stages on each side whose positions a stage shares
	double regularisation = 4.0; // pulls rarely seen configurations towards zero
	int threads = 2;
};

// The weights, and the root mean square error (in discs) of each stage on
// its own positions.
EvalWeights fit_weights(const std::vector<LabelledPosition>& positions, const FitOptions& options, std::vector<double>* rms);
