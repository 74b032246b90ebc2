/*
 * Spreads position labelling over MPI ranks. Rank 0 opens the files and broadcasts the result, so
 * every rank stops together if opening fails. Each worker then loops on messages: a batch is its
 * index followed by pairs of board words, and the reply is the index as a double followed by one
 * score per board. The coordinator gives each worker one batch to start, then answers each reply
 * with the next batch or the end. Replies that arrive out of order wait in a map until the next
 * batch due for writing is present. Built without MPI, the call is the one-process labelling.
 */
#include "tools/learn/cluster.h"

#ifdef VEXO_MPI

#include <mpi.h>

#include <ctime>
#include <map>

namespace {

// Rank 0 sends a batch (its number, then the boards) or the end; a worker
// answers with the batch number and the scores.
constexpr int TAG_BATCH = 1, TAG_SCORES = 2, TAG_END = 3;

double now()
{
	// Wall-clock seconds, used to time a batch from send to reply.
	return MPI_Wtime();
}

// The coordinator's own cost is counted in processor time: on a shared
// machine its wall time also holds the moments the workers had the cores.
double cpu_now()
{
	timespec t;
	// POSIX per-thread CPU clock: only the time this thread actually ran is counted.
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Coordinator {
	LabelRun& run;
	size_t batch;
	size_t n_batches;
	// next is the first batch not yet sent, and it also bounds which entries of sent_at are set.
	size_t next = 0;
	std::vector<double> sent_at;

	// The next batch to this worker, or the end when none is left.
	void feed(int worker)
	{
		// A worker that gets the end leaves its loop and sends nothing more, so feed is never
		// called for it again. When there are more workers than batches, the extra workers are
		// ended at once.
		if (next == n_batches) {
			MPI_Send(nullptr, 0, MPI_UINT64_T, worker, TAG_END, MPI_COMM_WORLD);
			return;
		}
		std::vector<std::uint64_t> message = {next};
		// The last batch may be short: 10 positions in batches of 4 give batch 2 holding positions
		// 8 and 9.
		for (size_t i = next * batch; i < std::min(run.todo.size(), (next + 1) * batch); ++i) {
			message.push_back(run.todo[i].board.player);
			message.push_back(run.todo[i].board.opponent);
		}
		sent_at[next] = now();
		MPI_Send(message.data(), static_cast<int>(message.size()), MPI_UINT64_T, worker, TAG_BATCH, MPI_COMM_WORLD);
		++next;
	}
};

void coordinate(const Cluster& cluster, const LabelWork& work, LabelRun* run, size_t batch, std::string* figures)
{
	// Rounds up: 10 positions and batches of 4 give 3 batches. No positions give 0.
	const size_t n_batches = (run->todo.size() + batch - 1) / batch;
	Coordinator c{*run, batch, n_batches, 0, std::vector<double>(n_batches)};
	for (int worker = 1; worker < cluster.size; ++worker) c.feed(worker);
	// Batches come back in any order and are written in the order of the
	// one-process run: the file is the same, and a resumed run finds a
	// prefix of it.
	std::map<size_t, std::vector<double>> waiting;
	size_t written = 0;
	double own = 0, at_workers = 0;
	for (size_t received = 0; received < n_batches; ++received) {
		MPI_Status status;
		MPI_Probe(MPI_ANY_SOURCE, TAG_SCORES, MPI_COMM_WORLD, &status);
		int count = 0;
		MPI_Get_count(&status, MPI_DOUBLE, &count);
		std::vector<double> scores(static_cast<size_t>(count));
		// MPI_Probe first, so the buffer can be sized to the reply before it is received.
		MPI_Recv(scores.data(), count, MPI_DOUBLE, status.MPI_SOURCE, TAG_SCORES, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
		const double t = cpu_now();
		const size_t index = static_cast<size_t>(scores[0]);
		// Wall time from send to receipt, so it includes transit and any wait before the
		// coordinator got to the reply.
		at_workers += now() - c.sent_at[index];
		waiting[index] = std::move(scores);
		c.feed(status.MPI_SOURCE);
		// Writes every batch that completes the prefix. If batch 2 arrives, then 0, the arrival of
		// 0 writes 0 only, and 2 waits for 1.
		for (auto it = waiting.find(written); it != waiting.end(); it = waiting.find(++written)) {
			const size_t first = written * batch;
			std::vector<LabelledPosition> scored(run->todo.begin() + static_cast<std::ptrdiff_t>(first),
			                                     run->todo.begin() + static_cast<std::ptrdiff_t>(first + it->second.size() - 1));
			for (size_t i = 0; i < scored.size(); ++i) scored[i].label = static_cast<float>(it->second[i + 1]);
			label_run_write(run, work, scored.data(), scored.size());
			// Flushes after each batch, so the file on disk always holds a whole prefix of
			// batches.
			std::fflush(run->out);
			waiting.erase(it);
		}
		own += cpu_now() - t;
	}
	// With no batches there are no figures, and the divisions below are avoided.
	if (n_batches == 0) return;
	const double per_batch = own / static_cast<double>(n_batches), batch_time = at_workers / static_cast<double>(n_batches);
	char text[256];
	std::snprintf(text, sizeof text,
	              "; %d workers, %zu batches of up to %zu positions, %.3f s a batch at a worker, %.1f us a batch at the coordinator "
	              "(enough for about %.0f workers)",
	              cluster.size - 1, n_batches, batch, batch_time, per_batch * 1e6, per_batch > 0 ? batch_time / per_batch : 0.0);
	*figures = text;
}

void score_batches(const LabelWork& work)
{
	Search search;
	label_search_init(&search, work);
	for (;;) {
		MPI_Status status;
		// Any tag is accepted, so the end message is received here too. It carries no elements.
		MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
		int count = 0;
		MPI_Get_count(&status, MPI_UINT64_T, &count);
		std::vector<std::uint64_t> message(static_cast<size_t>(count));
		MPI_Recv(message.data(), count, MPI_UINT64_T, 0, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
		if (status.MPI_TAG == TAG_END) break;
		std::vector<double> scores = {static_cast<double>(message[0])};
		// Reads board words two at a time after the index, and stops before an unpaired last word.
		for (size_t i = 1; i + 1 < message.size(); i += 2)
			scores.push_back(label_score(&search, Board{message[i], message[i + 1]}, work));
		MPI_Send(scores.data(), static_cast<int>(scores.size()), MPI_DOUBLE, 0, TAG_SCORES, MPI_COMM_WORLD);
	}
	search_release(&search);
}

} // namespace

bool label_positions_cluster(const Cluster& cluster, const std::string& in, const std::string& out, const LabelWork& work,
                             std::string* report)
{
	if (cluster.size == 1) return label_positions(in, out, work, report);
	LabelRun run;
	// An int, because MPI_Bcast sends it as MPI_INT. Only rank 0 tries to open the files.
	int opened = cluster.rank == 0 && label_run_open(in, out, work, &run);
	MPI_Bcast(&opened, 1, MPI_INT, 0, MPI_COMM_WORLD);
	if (!opened) return false;
	if (cluster.rank != 0) {
		score_batches(work);
		// A worker returns once it has been sent the end. Rank 0 alone writes and reports.
		return true;
	}
	std::string figures;
	coordinate(cluster, work, &run, static_cast<size_t>(work.batch), &figures);
	const bool ok = label_run_close(&run, work, report);
	// figures stays empty when there were no batches.
	if (report) *report += figures;
	return ok;
}

#else

bool label_positions_cluster(const Cluster&, const std::string& in, const std::string& out, const LabelWork& work, std::string* report)
{
	return label_positions(in, out, work, report);
}

#endif
