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

bool label_run_open(const std::string& in, const std::string& out, const LabelWork& work, LabelRun* run)
{
	std::vector<LabelledPosition> positions, done;
	if (!positions_read(in, &positions)) return false;
	// What earlier runs of this shard solved; a record one was writing when
	// stopped is cut off.
	if (positions_read(out, &done) && truncate(out.c_str(), static_cast<off_t>(done.size() * sizeof(LabelledPosition))) != 0) return false;
	PositionSet solved;
	for (const LabelledPosition& p : done) solved.insert(p.board);
	run->todo.clear();
	for (const size_t i : shard_positions(positions, work))
		if (!solved.count(positions[i].board)) run->todo.push_back(positions[i]);
	run->scored_earlier = done.size();
	run->written = 0;
	run->start = std::chrono::steady_clock::now();
	run->out = std::fopen(out.c_str(), "ab");
	return run->out != nullptr;
}

void label_search_init(Search* search, const LabelWork& work)
{
	// A search score depends on what the tables kept from earlier searches;
	// wiped before each position, a small table makes the score a function
	// of the position and the weights alone, whatever the run's order, its
	// sharding or the process that scores it. Exact scores are the same
	// either way, and gain from a table large enough to keep.
	learn_engine_setup(work.level == 60 ? 20 : 16);
	search_init(search);
}

float label_score(Search* search, const Board& board, const LabelWork& work)
{
	if (work.level != 60) search_wipe_tables(search);
	search_set_board(search, &board, BLACK);
	search_set_level(search, work.level, search->n_empties);
	search->options.verbosity = 0;
	search_go(search);
	return static_cast<float>(search->result->score);
}

void label_run_write(LabelRun* run, const LabelWork& work, const LabelledPosition* scored, size_t n)
{
	std::fwrite(scored, sizeof *scored, n, run->out);
	const size_t before = run->written;
	run->written += n;
	if (run->written / 1000 != before / 1000 || run->written == run->todo.size()) {
		std::fflush(run->out);
		const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - run->start).count();
		std::fprintf(stderr, "shard %d/%d: %zu/%zu positions scored (%.0f s)\r", work.shard.index, work.shard.count, run->written,
		             run->todo.size(), s);
	}
}

bool label_run_close(LabelRun* run, const LabelWork& work, std::string* report)
{
	const bool ok = std::fclose(run->out) == 0;
	run->out = nullptr;
	if (report)
		*report = std::to_string(run->todo.size()) + " positions with " + std::to_string(work.min_empties) + " to " +
		          std::to_string(work.max_empties) + " empties " +
		          (work.level == 60 ? "solved" : "scored at level " + std::to_string(work.level)) + " in shard " +
		          std::to_string(work.shard.index) + "/" + std::to_string(work.shard.count) + " (" + std::to_string(run->scored_earlier) +
		          " scored earlier)";
	return ok;
}

bool label_positions(const std::string& in, const std::string& out, const LabelWork& work, std::string* report)
{
	LabelRun run;
	if (!label_run_open(in, out, work, &run)) return false;
	Search search;
	label_search_init(&search, work);
	for (LabelledPosition p : run.todo) {
		p.label = label_score(&search, p.board, work);
		label_run_write(&run, work, &p, 1);
	}
	search_release(&search);
	return label_run_close(&run, work, report);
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
