// Loading every WThor game file of the shared data with its names, and
// replaying every game to its end: games per second.
#include "engine/records/wthor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_wthor_load_and_replay(benchmark::State& state)
{
	const std::string dir = VEXO_SHARED_DATA "/wthor";
	std::vector<std::string> files;
	std::error_code ec;
	for (const auto& e : std::filesystem::directory_iterator(dir, ec))
		if (e.path().extension() == ".wtb") files.push_back(e.path().string());
	if (files.empty()) {
		state.SkipWithError("no shared WThor data");
		return;
	}
	long long games = 0;
	// A few old games stop early, each with a warning: kept off the report.
	std::fflush(stderr);
	const int saved_stderr = dup(2);
	const int null = open("/dev/null", O_WRONLY);
	dup2(null, 2);
	for (auto _ : state) {
		for (const std::string& f : files) {
			WThorBase base;
			wthor_init(&base);
			wthor_load(&base, f.c_str());
			for (int i = 0; i < base.n_games; ++i) {
				Board b;
				int player;
				benchmark::DoNotOptimize(wthor_replay(&base.game[i], 0, &b, &player));
			}
			games += base.n_games;
			wthor_free(&base);
		}
	}
	std::fflush(stderr);
	dup2(saved_stderr, 2);
	close(saved_stderr);
	close(null);
	state.counters["games"] = benchmark::Counter(static_cast<double>(games) / static_cast<double>(state.iterations()));
	state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_wthor_load_and_replay)->Unit(benchmark::kMillisecond);

} // namespace
