// Every term is a value per square from the side to move's view (+1 own
// disc, -1 opponent disc, 0 empty) times a weight that depends on the game
// stage:
// - discs: the corner 3x3 blocks and the middle rows and columns (line4)
//   together cover every square once (the four centre squares lie on two
//   line4 features and count half in each), so a full board evaluates to
//   its exact disc difference. Discs are worth a little less than nothing
//   in the opening (fewer discs mean fewer moves for the opponent) and
//   count fully at the end;
// - corners are worth several discs while the game is open;
// - X squares (B2) and C squares (B1, A2) next to an empty corner give the
//   corner away;
// - discs in the middle of an edge (C1-F1) are hard to take back.
// The knowledge terms fade out as the board fills, where the disc count
// takes over.
#include "tools/eval_file/knowledge.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int CORNER3X3 = 0, EDGE_2X = 2, LINE4 = 6;

double disc_weight(int stage)
{
	return -0.2 + 1.2 * std::clamp((stage - 20) / 40.0, 0.0, 1.0);
}

double fade(int stage)
{
	return 1.0 - stage / 60.0;
}

// +1, -1 or 0 for the digit of a square.
int value(int digit)
{
	return digit == 0 ? 1 : digit == 1 ? -1 : 0;
}

double corner3x3(const int* d, int stage)
{
	// A1 B1 A2 B2 C1 A3 C2 B3 C3
	double w = 6.0 * fade(stage) * value(d[0]);
	if (d[0] == 2) w -= fade(stage) * (3.0 * value(d[3]) + 1.0 * (value(d[1]) + value(d[2])));
	for (int k = 0; k < 9; ++k) w += disc_weight(stage) * value(d[k]);
	return w;
}

double line4(const int* d, int stage)
{
	double w = 0.0;
	for (int k = 0; k < 8; ++k) w += disc_weight(stage) * value(d[k]) * (k == 3 || k == 4 ? 0.5 : 1.0);
	return w;
}

double edge_2x(const int* d, int stage)
{
	// B2 A1 B1 C1 D1 E1 F1 G1 H1 G2: the middle of the edge is C1-F1.
	double w = 0.0;
	for (int k = 3; k <= 6; ++k) w += 0.3 * fade(stage) * value(d[k]);
	return w;
}

} // namespace

EvalWeights eval_knowledge_weights()
{
	EvalWeights weights = eval_weights_zero();
	for (int stage = 0; stage < EVAL_N_STAGES; ++stage) {
		for (int g : {CORNER3X3, EDGE_2X, LINE4}) {
			const EvalGroup& group = eval_group[g];
			for (int l = 0; l < group.size; ++l) {
				int d[10];
				eval_config_digits(l, group.n_squares, d);
				const double w = g == CORNER3X3 ? corner3x3(d, stage) : g == LINE4 ? line4(d, stage) : edge_2x(d, stage);
				weights.row[stage][group.row_offset + l] = static_cast<std::int16_t>(std::lround(128.0 * w));
			}
		}
	}
	return weights;
}
