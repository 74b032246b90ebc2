// ns per move update (play and take back) and per evaluation, on the
// midgame positions of the board benchmarks, with the shipped weights.
#include "bench/positions.h"
#include "engine/board/get_moves.h"
#include "engine/eval/eval.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

struct EvalCase {
	Eval eval;
	Move move;
	int n_empties;
};

const std::vector<EvalCase>& cases()
{
	static const std::vector<EvalCase> c = [] {
		eval_open(VEXO_DATA_DIR "/eval.dat");
		std::vector<EvalCase> v;
		for (const Board& b : bench_positions(1024)) {
			EvalCase e;
			eval_build(&e.eval, &b);
			const u64 moves = get_moves(b.player, b.opponent);
			board_get_move(&b, moves ? first_bit(moves) : PASS, &e.move);
			e.n_empties = board_count_empties(&b);
			v.push_back(e);
		}
		return v;
	}();
	return c;
}

void BM_eval_play_unplay(benchmark::State& state)
{
	std::vector<EvalCase> c = cases();
	size_t i = 0;
	for (auto _ : state) {
		EvalCase& e = c[i++ & 1023];
		eval_play(&e.eval, &e.move);
		eval_unplay(&e.eval, &e.move);
		benchmark::DoNotOptimize(e.eval.feature[0]);
	}
}
BENCHMARK(BM_eval_play_unplay);

// A search evaluates its leaves at one or two stages, where the rows stay
// in cache: the first figure keeps to one stage, the second mixes 21.
void BM_eval_score(benchmark::State& state)
{
	std::vector<EvalCase> c = cases();
	for (EvalCase& e : c) e.n_empties = state.range(0) ? e.n_empties : 34;
	size_t i = 0;
	for (auto _ : state) {
		const EvalCase& e = c[i++ & 1023];
		benchmark::DoNotOptimize(eval_score(&e.eval, e.n_empties));
	}
}
BENCHMARK(BM_eval_score)->ArgName("mixed_stages")->Arg(0)->Arg(1);

} // namespace
