// Leaf sequences per second of perft from the start, against the obvious
// bitboard perft; and the counts well past ply 9 checked against the
// published totals (which also count finished games at every later ply).
#include "bench/naive_perft.h"
#include "engine/records/perft.h"

#include <benchmark/benchmark.h>

namespace {

// Move sequences of each ply with finished games carried forward.
const u64 PUBLISHED[] = {0, 4, 12, 56, 244, 1396, 8200, 55092, 390216, 3005288, 24571284, 212258800, 1939886636, 18429641748ULL, 184042084512ULL};

void BM_perft(benchmark::State& state)
{
	Board b;
	board_init(&b);
	const int depth = static_cast<int>(state.range(0));
	PerftStats s{};
	for (auto _ : state) s = perft_count(&b, depth, 8);
	state.counters["leaves/s"] = benchmark::Counter(static_cast<double>(s.moves + s.passes) * state.iterations(), benchmark::Counter::kIsRate);
	// Finished games of earlier plies are not sequences of this ply.
	u64 ended = s.wins + s.draws + s.losses;
	for (int ply = 1; ply < depth; ++ply) {
		const PerftStats e = perft_count(&b, ply, 8);
		ended += e.wins + e.draws + e.losses;
	}
	if (s.moves + s.passes + ended != PUBLISHED[depth]) state.SkipWithError("perft count differs from the published total");
}
BENCHMARK(BM_perft)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_perft)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond);

void BM_naive_perft(benchmark::State& state)
{
	Board b;
	board_init(&b);
	const int depth = static_cast<int>(state.range(0));
	u64 n = 0;
	for (auto _ : state) n = naive_perft(b.player, b.opponent, depth);
	state.counters["leaves/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_naive_perft)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);

void BM_count_games(benchmark::State& state)
{
	Board b;
	board_init(&b);
	const int depth = static_cast<int>(state.range(0));
	u64 ended = 0;
	PerftStats s{};
	for (auto _ : state) {
		ended = 0;
		for (int ply = 1; ply <= depth; ++ply) {
			s = count_games_count(&b, ply, 8, 21);
			if (ply < depth) ended += s.wins + s.draws + s.losses;
		}
	}
	if (s.moves + s.passes + ended + s.wins + s.draws + s.losses != PUBLISHED[depth]) state.SkipWithError("count differs from the published total");
}
BENCHMARK(BM_count_games)->Arg(13)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
