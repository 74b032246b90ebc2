// ns per call of the board operations on midgame positions.
#include "bench/positions.h"
#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/board/position_code.h"
#include "engine/board/stability.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<Board>& positions()
{
	// Built once; its 1024 entries match the & 1023 masks below.
	static const std::vector<Board> p = bench_positions(1024);
	return p;
}

// The legal moves of each position, as (board index, square) pairs.
const std::vector<std::pair<int, int>>& legal_moves()
{
	// Built once: for each position the move mask is walked lowest square first, b &= b - 1
	// clearing the bit just recorded.
	static const std::vector<std::pair<int, int>> moves = [] {
		std::vector<std::pair<int, int>> m;
		for (int i = 0; i < static_cast<int>(positions().size()); ++i)
			for (u64 b = get_moves(positions()[i].player, positions()[i].opponent); b; b &= b - 1) m.push_back({i, first_bit(b)});
		return m;
	}();
	return moves;
}

void BM_flip(benchmark::State& state)
{
	const auto& p = positions();
	const auto& m = legal_moves();
	size_t i = 0;
	for (auto _ : state) {
		// The mask wraps at 1024, so only the first 1024 pairs are replayed; k names the board of
		// square x.
		const auto& [k, x] = m[i++ & 1023];
		benchmark::DoNotOptimize(flip(x, &p[k]));
	}
}
BENCHMARK(BM_flip);

// Shared loop of the benchmarks below: f's result passes through DoNotOptimize so the call cannot
// be dropped.
template <typename F>
void over_positions(benchmark::State& state, F f)
{
	const auto& p = positions();
	size_t i = 0;
	for (auto _ : state) benchmark::DoNotOptimize(f(p[i++ & 1023]));
}

// What the loop itself costs: reading the next position.
void BM_loop_overhead(benchmark::State& state)
{
	over_positions(state, [](const Board& b) { return b.player ^ b.opponent; });
}
BENCHMARK(BM_loop_overhead);

void BM_get_moves(benchmark::State& state)
{
	over_positions(state, [](const Board& b) { return get_moves(b.player, b.opponent); });
}
BENCHMARK(BM_get_moves);

void BM_movelist_get_moves(benchmark::State& state)
{
	// One list, declared outside the timed lambda and refilled each call; returning its move count
	// gives the result a use.
	MoveList list;
	over_positions(state, [&](const Board& b) {
		movelist_get_moves(&list, &b);
		return list.n_moves;
	});
}
BENCHMARK(BM_movelist_get_moves);

void BM_get_stability(benchmark::State& state)
{
	// Outside the loop, so table set-up is not timed.
	edge_stability_init();
	over_positions(state, [](const Board& b) { return get_stability(b.player, b.opponent); });
}
BENCHMARK(BM_get_stability);

void BM_board_unique(benchmark::State& state)
{
	over_positions(state, [](const Board& b) {
		Board u;
		// Adding u.player makes the result depend on the board found, not only on the index
		// returned.
		return board_unique(&b, &u) + u.player;
	});
}
BENCHMARK(BM_board_unique);

void BM_position_hash(benchmark::State& state)
{
	hash_code_init();
	over_positions(state, [](const Board& b) { return position_hash(&b); });
}
BENCHMARK(BM_position_hash);

} // namespace
