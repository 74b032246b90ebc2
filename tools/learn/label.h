// Labels by the engine's own search: exact scores for the positions near
// the end, and scores of a search with earlier weights for the others, in
// shards that can run apart and resume where they stopped.
#pragma once

#include "engine/search/search.h"
#include "tools/learn/positions.h"

#include <chrono>
#include <cstdio>

struct LabelShard {
	int index = 0; // k of --shard k/n
	int count = 1; // n
};

struct LabelWork {
	int min_empties = 0;
	int max_empties = 60;
	int level = 60; // of the engine's levels: 60 solves exactly
	LabelShard shard;
	int batch = 256; // positions an MPI worker gets at a time
};

// Scores the positions of `in` with `min_empties` to `max_empties` empty
// squares that fall in the shard (about one n-th of them, chosen by the
// position alone) by a search at the work's level, appending each result to
// `out`; positions already in `out` are skipped, so an interrupted run goes
// on where it stopped and a run over more empties only scores what is new.
// False when a file cannot be used.
bool label_positions(const std::string& in, const std::string& out, const LabelWork& work, std::string* report);

// The pieces of a run, for the one-process loop above and the one spread
// over the ranks of an MPI job: what is left to score, in the order it is
// written; the search set up to score it; a score; the scored positions
// appended (and flushed every thousand, with a progress line).
struct LabelRun {
	std::vector<LabelledPosition> todo;
	size_t scored_earlier = 0;
	size_t written = 0;
	std::chrono::steady_clock::time_point start;
	FILE* out = nullptr;
};
bool label_run_open(const std::string& in, const std::string& out, const LabelWork& work, LabelRun* run);
void label_search_init(Search* search, const LabelWork& work);
float label_score(Search* search, const Board& board, const LabelWork& work);
void label_run_write(LabelRun* run, const LabelWork& work, const LabelledPosition* scored, size_t n);
bool label_run_close(LabelRun* run, const LabelWork& work, std::string* report);

// The positions of `base` with the labels of the label files replacing
// theirs, up to `max_empties` empty squares: the files may hold more, from
// runs that went further. Where several files score a position, the last
// one's score is kept.
bool label_merge(const std::string& base, const std::vector<std::string>& labels, const std::string& out, int max_empties,
                 std::string* report);
