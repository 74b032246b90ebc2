// Exact labels by the engine's own solver for the positions near the end,
// in shards that can run apart and resume where they stopped.
#pragma once

#include "tools/learn/positions.h"

struct LabelShard {
	int index = 0; // k of --shard k/n
	int count = 1; // n
};

// Solves the positions of `in` with at most `max_empties` empty squares
// that fall in the shard (about one n-th of them, chosen by the position
// alone), appending each result to `out`; positions already in `out` are
// skipped, so an interrupted run goes on where it stopped and a run with
// more empties only solves what is new. False when a file cannot be used.
bool label_exact(const std::string& in, const std::string& out, int max_empties, LabelShard shard, std::string* report);

// The positions of `base` with the labels of the label files replacing
// theirs, up to `max_empties` empty squares: the files may hold more, from
// runs that went further.
bool label_merge(const std::string& base, const std::vector<std::string>& labels, const std::string& out, int max_empties,
                 std::string* report);
