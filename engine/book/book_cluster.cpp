#include "engine/book/book_cluster.h"

#ifdef VEXO_MPI

#include "engine/search/search.h"

#include <mpi.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

namespace {

// Rank 0 sends a search or the end; a worker answers with the search and
// its result.
constexpr int TAG_SEARCH = 11, TAG_ANSWER = 12, TAG_END = 13;
// Searches a worker holds at once: the next one waits at the worker while
// the answer to the last travels back.
constexpr int PER_WORKER = 2;

using Message = std::array<std::uint64_t, 6>;

Message encode(const LeafQuery& q, Link answer = {0, NOMOVE})
{
	return {q.board.player, q.board.opponent, q.excluded, static_cast<std::uint64_t>(q.level),
	        static_cast<std::uint64_t>(static_cast<std::int64_t>(answer.score)), answer.move};
}

LeafQuery decode(const Message& m)
{
	return {{m[0], m[1]}, m[2], static_cast<int>(m[3])};
}

// Both sides poll rather than block: Open MPI's blocking receive spins on
// a core, which an idle engine (or an oversubscribed one) must not do.
bool poll(int source, int tag, MPI_Status* status)
{
	int flag = 0;
	MPI_Iprobe(source, tag, MPI_COMM_WORLD, &flag, status);
	return flag != 0;
}

void wait_a_moment()
{
	std::this_thread::sleep_for(std::chrono::microseconds(200));
}

struct Answer {
	LeafQuery query;
	Link link;
};

// A search at a worker; its answer is dropped on arrival once the book
// stopped expecting it, unless asked for again meanwhile.
struct Sent {
	LeafQuery query;
	bool wanted;
};

struct Coordinator {
	int size = 1;
	std::deque<LeafQuery> waiting;          // expected, not yet sent
	std::vector<std::vector<Sent>> out;      // at each worker
	std::vector<Answer> answers;            // back, not yet asked for

	// True when the search is waiting, out (wanted again from now on) or
	// answered.
	bool known(const LeafQuery& q)
	{
		for (const LeafQuery& w : waiting)
			if (leaf_query_equal(w, q)) return true;
		for (auto& at : out)
			for (Sent& o : at)
				if (leaf_query_equal(o.query, q)) return o.wanted = true;
		for (const Answer& a : answers)
			if (leaf_query_equal(a.query, q)) return true;
		return false;
	}

	void send()
	{
		for (int worker = 1; worker < size && !waiting.empty(); ++worker) {
			while (out[worker].size() < PER_WORKER && !waiting.empty()) {
				const Message m = encode(waiting.front());
				MPI_Send(m.data(), static_cast<int>(m.size()), MPI_UINT64_T, worker, TAG_SEARCH, MPI_COMM_WORLD);
				out[worker].push_back({waiting.front(), true});
				waiting.pop_front();
			}
		}
	}

	// One answer received, if one has come.
	bool receive()
	{
		MPI_Status status;
		if (!poll(MPI_ANY_SOURCE, TAG_ANSWER, &status)) return false;
		Message m;
		MPI_Recv(m.data(), static_cast<int>(m.size()), MPI_UINT64_T, status.MPI_SOURCE, TAG_ANSWER, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
		const LeafQuery q = decode(m);
		auto& at = out[status.MPI_SOURCE];
		for (auto it = at.begin(); it != at.end(); ++it) {
			if (leaf_query_equal(it->query, q)) {
				if (it->wanted)
					answers.push_back({q, {static_cast<signed char>(static_cast<std::int64_t>(m[4])), static_cast<unsigned char>(m[5])}});
				at.erase(it);
				break;
			}
		}
		send();
		return true;
	}

	bool busy() const
	{
		for (const auto& at : out)
			if (!at.empty()) return true;
		return false;
	}
};

Coordinator* coordinator = nullptr;

void serve()
{
	Search search;
	search_init(&search);
	search.options.verbosity = 0;
	for (;;) {
		MPI_Status status;
		while (!poll(0, MPI_ANY_TAG, &status)) wait_a_moment();
		Message m;
		MPI_Recv(m.data(), static_cast<int>(m.size()), MPI_UINT64_T, 0, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
		if (status.MPI_TAG == TAG_END) break;
		const LeafQuery q = decode(m);
		const Message answer = encode(q, leaf_search(&search, q, 0));
		MPI_Send(answer.data(), static_cast<int>(answer.size()), MPI_UINT64_T, 0, TAG_ANSWER, MPI_COMM_WORLD);
	}
	search_release(&search);
}

} // namespace

bool book_cluster_start(const Cluster& cluster)
{
	if (cluster.size == 1) return true;
	if (cluster.rank != 0) {
		serve();
		return false;
	}
	coordinator = new Coordinator;
	coordinator->size = cluster.size;
	coordinator->out.resize(static_cast<size_t>(cluster.size));
	return true;
}

void book_cluster_end()
{
	if (coordinator == nullptr) return;
	while (coordinator->busy())
		if (!coordinator->receive()) wait_a_moment();
	const std::uint64_t none = 0;
	for (int worker = 1; worker < coordinator->size; ++worker) MPI_Send(&none, 1, MPI_UINT64_T, worker, TAG_END, MPI_COMM_WORLD);
	delete coordinator;
	coordinator = nullptr;
}

bool book_cluster_active()
{
	return coordinator != nullptr;
}

int book_cluster_width()
{
	return coordinator ? (coordinator->size - 1) * PER_WORKER : 1;
}

void book_cluster_expect(const LeafQuery& query)
{
	if (coordinator->known(query)) return;
	coordinator->waiting.push_back(query);
	coordinator->send();
}

Link book_cluster_search(const LeafQuery& query)
{
	Coordinator* c = coordinator;
	if (!c->known(query)) c->waiting.push_front(query);
	else {
		// Asked for now: it goes before the searches merely expected.
		for (auto it = c->waiting.begin(); it != c->waiting.end(); ++it) {
			if (leaf_query_equal(*it, query)) {
				c->waiting.erase(it);
				c->waiting.push_front(query);
				break;
			}
		}
	}
	c->send();
	for (;;) {
		for (auto it = c->answers.begin(); it != c->answers.end(); ++it) {
			if (leaf_query_equal(it->query, query)) {
				const Link link = it->link;
				c->answers.erase(it);
				return link;
			}
		}
		if (!c->receive()) wait_a_moment();
	}
}

void book_cluster_forget()
{
	if (coordinator == nullptr) return;
	coordinator->waiting.clear();
	coordinator->answers.clear();
	for (auto& at : coordinator->out)
		for (Sent& o : at) o.wanted = false;
}

#else

bool book_cluster_start(const Cluster&)
{
	return true;
}

void book_cluster_end() {}

bool book_cluster_active()
{
	return false;
}

int book_cluster_width()
{
	return 1;
}

void book_cluster_expect(const LeafQuery&) {}

Link book_cluster_search(const LeafQuery&)
{
	return {static_cast<signed char>(-BOOK_UNKNOWN), NOMOVE};
}

void book_cluster_forget() {}

#endif
