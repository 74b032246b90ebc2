/*
 * Fits each stage's weights to labelled positions by weighted least squares, with threads working
 * on separate stages. stage_data turns each position within `neighbours` stages into packed
 * indices, a target and a weight. fit_stage runs full passes of scaled gradient steps over them
 * and reports the rms error. fit_weights rounds each stage's floats into its int16 row.
 */
#include "tools/learn/fit.h"

#include "engine/eval/eval.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr int N_INDICES = EVAL_N_FEATURES + 1; // the patterns and the bias

struct StageData {
	std::vector<std::uint32_t> index; // N_INDICES packed indices per position
	std::vector<float> target;        // label in 1/128 disc
	std::vector<float> weight;        // games behind the label
};

StageData stage_data(const std::vector<LabelledPosition>& positions, const int* map, int stage, int neighbours)
{
	StageData d;
	for (const LabelledPosition& p : positions) {
		const int empties = board_count_empties(&p.board);
		// The stage is 60 minus the empties: 20 empties gives stage 40, and more than 60 gives 0.
		const int s = empties > 60 ? 0 : 60 - empties;
		if (std::abs(s - stage) > neighbours) continue;
		Eval e;
		eval_build(&e, &p.board);
		// The lane offset places a feature's value in one flat table, and the map turns it into a
		// packed index that tied configurations share.
		for (int f = 0; f < N_INDICES; ++f) d.index.push_back(static_cast<std::uint32_t>(map[eval_lane_offset.v[f] + e.feature[f]]));
		d.target.push_back(128.0f * p.label);
		// A position behind 16 games weighs 4.
		d.weight.push_back(static_cast<float>(std::sqrt(static_cast<double>(p.count))));
	}
	return d;
}

// Gradient steps scaled per weight by how often it is seen: a weight of a
// rare configuration moves as readily as a common one, and the
// regularisation keeps those seen only a few times near zero.
std::vector<float> fit_stage(const StageData& d, const FitOptions& o, double* rms)
{
	const size_t n = d.target.size();
	std::vector<float> w(EVAL_PACKED_SIZE, 0.0f);
	std::vector<double> seen(EVAL_PACKED_SIZE, 0.0), grad(EVAL_PACKED_SIZE);
	for (size_t i = 0; i < n; ++i)
		for (int f = 0; f < N_INDICES; ++f) seen[d.index[i * N_INDICES + f]] += d.weight[i];
	// Each weight of a position receives its whole residual, so the step shares the residual among
	// the N_INDICES terms of its sum.
	const double step = 1.0 / N_INDICES;
	double error = 0.0, total = 0.0;
	for (int epoch = 0; epoch < o.epochs; ++epoch) {
		std::fill(grad.begin(), grad.end(), 0.0);
		error = total = 0.0;
		for (size_t i = 0; i < n; ++i) {
			const std::uint32_t* idx = &d.index[i * N_INDICES];
			float sum = 0.0f;
			for (int f = 0; f < N_INDICES; ++f) sum += w[idx[f]];
			const double r = d.target[i] - sum;
			error += d.weight[i] * r * r;
			total += d.weight[i];
			for (int f = 0; f < N_INDICES; ++f) grad[idx[f]] += d.weight[i] * r;
		}
		// Unseen weights stay at zero. With regularisation 4, a weight whose seen total is 4 moves
		// half as far as its mean residual over N_INDICES.
		for (int k = 0; k < EVAL_PACKED_SIZE; ++k)
			if (seen[k] > 0) w[k] += static_cast<float>(step * (grad[k] - o.regularisation * w[k]) / (seen[k] + o.regularisation));
	}
	*rms = total > 0 ? std::sqrt(error / total) / 128.0 : 0.0;
	return w;
}

} // namespace

EvalWeights fit_weights(const std::vector<LabelledPosition>& positions, const FitOptions& o, std::vector<double>* rms)
{
	EvalWeights weights = eval_weights_zero();
	int* map = eval_packing_map();
	rms->assign(EVAL_N_STAGES, 0.0);
	std::atomic<int> next{0};
	const auto work = [&] {
		// The atomic counter gives each stage to one thread, and each thread writes only that
		// stage's row and rms slot.
		for (int stage; (stage = next++) < EVAL_N_STAGES;) {
			const StageData d = stage_data(positions, map, stage, o.neighbours);
			const std::vector<float> w = fit_stage(d, o, &(*rms)[stage]);
			std::vector<std::int16_t>& row = weights.row[stage];
			// The packed weight is read through the map for each unpacked entry, rounded, and
			// clamped to ±32767.
			for (int e = 0; e < EVAL_ROW_SIZE; ++e) row[e] = static_cast<std::int16_t>(std::clamp(std::lround(w[map[e]]), -32767L, 32767L));
		}
	};
	std::vector<std::thread> threads;
	for (int t = 0; t < std::max(1, o.threads); ++t) threads.emplace_back(work);
	for (std::thread& t : threads) t.join();
	// The map is freed only after the join, since every thread reads it.
	std::free(map);
	return weights;
}
