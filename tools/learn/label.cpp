#include "tools/learn/label.h"

#include "engine/search/search.h"
#include "tools/learn/engine_setup.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <unordered_map>

namespace {

// A position's shard follows from the position alone, so that a larger
// `max_empties` keeps every position solved for a smaller one in its shard.
std::vector<size_t> shard_positions(const std::vector<LabelledPosition>& positions, const LabelWork& work)
{
	std::vector<size_t> chosen;
	for (size_t i = 0; i < positions.size(); ++i) {
		const int empties = board_count_empties(&positions[i].board);
		if (empties >= work.min_empties && empties <= work.max_empties &&
		    static_cast<int>((PositionKey()(positions[i].board) >> 32) % static_cast<size_t>(work.shard.count)) == work.shard.index)
			chosen.push_back(i);
	}
	return chosen;
}

} // namespace

bool label_positions(const std::string& in, const std::string& out, const LabelWork& work, std::string* report)
{
	std::vector<LabelledPosition> positions, done;
	if (!positions_read(in, &positions)) return false;
	// What earlier runs of this shard solved; a record one was writing when
	// stopped is cut off.
	if (positions_read(out, &done) && truncate(out.c_str(), static_cast<off_t>(done.size() * sizeof(LabelledPosition))) != 0) return false;
	PositionSet solved;
	for (const LabelledPosition& p : done) solved.insert(p.board);
	std::vector<size_t> chosen;
	for (const size_t i : shard_positions(positions, work))
		if (!solved.count(positions[i].board)) chosen.push_back(i);
	FILE* f = std::fopen(out.c_str(), "ab");
	if (f == nullptr) return false;
	// A search score depends on what the tables kept from earlier searches;
	// wiped before each position, a small table makes the score a function
	// of the position and the weights alone, whatever the run's order or
	// sharding. Exact scores are the same either way, and gain from a
	// table large enough to keep.
	const bool exact = work.level == 60;
	learn_engine_setup(exact ? 20 : 16);
	Search search;
	search_init(&search);
	const auto start = std::chrono::steady_clock::now();
	for (size_t j = 0; j < chosen.size(); ++j) {
		LabelledPosition p = positions[chosen[j]];
		if (!exact) search_wipe_tables(&search);
		search_set_board(&search, &p.board, BLACK);
		search_set_level(&search, work.level, search.n_empties);
		search.options.verbosity = 0;
		search_go(&search);
		p.label = static_cast<float>(search.result->score);
		std::fwrite(&p, sizeof p, 1, f);
		if (j % 1000 == 999 || j + 1 == chosen.size()) {
			std::fflush(f);
			const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			std::fprintf(stderr, "shard %d/%d: %zu/%zu positions scored (%.0f s)\r", work.shard.index, work.shard.count, j + 1, chosen.size(), s);
		}
	}
	search_release(&search);
	const bool ok = std::fclose(f) == 0;
	if (report)
		*report = std::to_string(chosen.size()) + " positions with " + std::to_string(work.min_empties) + " to " + std::to_string(work.max_empties) +
		          " empties " + (work.level == 60 ? "solved" : "scored at level " + std::to_string(work.level)) + " in shard " +
		          std::to_string(work.shard.index) + "/" + std::to_string(work.shard.count) + " (" + std::to_string(done.size()) + " scored earlier)";
	return ok;
}

bool label_merge(const std::string& base, const std::vector<std::string>& labels, const std::string& out, int max_empties,
                 std::string* report)
{
	std::vector<LabelledPosition> positions;
	if (!positions_read(base, &positions)) return false;
	std::unordered_map<Board, float, PositionKey, SamePosition> scores;
	for (const std::string& file : labels) {
		std::vector<LabelledPosition> solved;
		if (!positions_read(file, &solved)) return false;
		for (const LabelledPosition& p : solved)
			if (board_count_empties(&p.board) <= max_empties) scores[p.board] = p.label;
	}
	size_t replaced = 0;
	for (LabelledPosition& p : positions) {
		const auto it = scores.find(p.board);
		if (it != scores.end()) p.label = it->second, ++replaced;
	}
	if (report) *report = std::to_string(replaced) + " of " + std::to_string(positions.size()) + " labels replaced by those of the label files";
	return positions_write(out, positions);
}
