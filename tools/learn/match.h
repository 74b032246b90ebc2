// A match between two weight files: the engine with each, from the same
// openings with both colours, at one level.
#pragma once

#include <string>

struct MatchResult {
	int wins, draws, losses; // of the first file
	double points() const { return wins + 0.5 * draws; }
	int games() const { return wins + draws + losses; }
};

// `n_openings` distinct openings of `plies` random moves, two games each;
// false when a file cannot be loaded.
bool eval_match(const std::string& eval_a, const std::string& eval_b, int level, int n_openings, int plies, MatchResult* result);
