// The shape of the evaluation: 46 features in 12 pattern groups plus the
// constant, the row layout of the weight table, the packed layout of the
// weight file, and the coefficients that turn a square's digit change into
// lane updates.
#pragma once

#include <cstdint>

inline constexpr int EVAL_N_FEATURES = 46; // lane 46 is the constant, lane 47 unused
inline constexpr int EVAL_N_LANES = 48;
inline constexpr int EVAL_N_GROUPS = 13; // the bias is the last group
inline constexpr int EVAL_N_STAGES = 61;
inline constexpr int EVAL_ROW_SIZE = 226315;
inline constexpr int EVAL_PACKED_SIZE = 114364;
inline constexpr int EVAL_BIAS_LANE = 46;

struct EvalGroup {
	const char* name;
	int n_squares;
	int size;          // 3^n_squares configurations
	int row_offset;    // in a [player][stage] row of the weight table
	int packed_size;   // configurations left after folding mirror images
	int packed_offset; // in a block of the weight file
};

extern const EvalGroup eval_group[EVAL_N_GROUPS];

struct EvalFeature {
	int group;
	int n_squares;
	int square[10]; // most significant digit first
};

extern const EvalFeature eval_feature[EVAL_N_FEATURES];

// Row offset of each lane's group: a lane's weight is row[offset + lane].
// Lane 47 belongs to no feature and is never read.
struct EvalLaneOffsets {
	int v[EVAL_N_LANES];
};
extern const EvalLaneOffsets eval_lane_offset;

// v[x][f] = 3^k when square x is digit k of feature f: adding a square's
// row moves that digit up by one in every feature at once. Rows are laid
// out like the lanes of an Eval, three 256-bit vectors per square.
struct EvalCoefficients {
	alignas(32) std::int16_t v[64][EVAL_N_LANES];
};
extern const EvalCoefficients eval_square_coefficients;

// Lanes where every square holds digit 1: (3^n - 1) / 2 for n squares.
// Building features starts here.
struct EvalAllOnes {
	alignas(32) std::uint16_t v[EVAL_N_LANES];
};
extern const EvalAllOnes eval_all_ones;

// Digits of a configuration, most significant first, and back.
void eval_config_digits(int config, int n_squares, int* digits);
int eval_config_from_digits(const int* digits, int n_squares);

// The configuration a group's pattern maps onto itself by its reflection.
int eval_group_mirror(int group, int config);
// Digits 0 and 1 exchanged: the same configuration seen by the other side.
int eval_config_swap(int config, int n_squares);

// For every entry i of a row, where the weight file keeps it: map[0][i] is
// the packed position for player 0, map[1][i] for player 1 (colours
// swapped). Returns a heap array of 2 x EVAL_ROW_SIZE, or null when it
// cannot be allocated.
int* eval_packing_map();
