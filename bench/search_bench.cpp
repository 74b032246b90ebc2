// Latency from a stop request to the end of search_go, one and two tasks.
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/control/util.h"
#include "engine/search/search.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void BM_stop_latency(benchmark::State& state)
{
	edge_stability_init();
	hash_code_init();
	level_init();
	eval_open(VEXO_DATA_DIR "/eval.dat");
	options.verbose = 0;
	// The argument, 1 or 2 as registered below, sets the task count.
	options.n_tasks = static_cast<int>(state.range(0));
	Search search;
	search_init(&search);
	double worst = 0.0;
	for (auto _ : state) {
		Board b;
		board_init(&b);
		search_set_board(&search, &b, BLACK);
		search.options.depth = 60;
		search.options.selectivity = 5;
		search.options.verbosity = 0;
		// Written by the stopper thread, read here only after join.
		std::atomic<long long> requested{0};
		std::thread stopper([&] {
			while (search.stop != RUNNING) std::this_thread::yield();
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
			requested = real_clock();
			search_request_stop(&search, STOP_USER);
		});
		search_go(&search);
		const long long returned = real_clock();
		stopper.join();
		const double latency = static_cast<double>(returned - requested);
		// Under UseManualTime only this gap from stop request to return is reported, not the pause
		// before it.
		state.SetIterationTime(latency / 1000.0);
		if (latency > worst) worst = latency;
	}
	state.counters["worst_ms"] = worst;
	// Released once after all iterations, since one Search serves all of them.
	search_release(&search);
}
BENCHMARK(BM_stop_latency)->Arg(1)->Arg(2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
