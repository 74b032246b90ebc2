/*
 * Lays out the evaluation's pattern weights: each group owns one block of a weight row, 3^n
 * entries for its n squares, and every feature of the group indexes that same block. The constexpr
 * tables below hold each feature's configuration as a base-3 number per lane. Lanes start from all
 * ones, adding a square's coefficient row raises that square's digit in every feature at once, and
 * a lane's offset locates its group's block. eval_packing_map folds mirror images and colour swaps
 * so both players' rows load from one packed block per group.
 */
#include "engine/eval/eval_layout.h"

#include <cstdlib>

// Offsets are running sums of the sizes before them: corner_angle starts at 19683, the size of
// corner3x3, and the bias ends the row at 226314 + 1 = EVAL_ROW_SIZE and the packed block at
// 114363 + 1 = EVAL_PACKED_SIZE. Mirror pairs count once: for 8 squares read backwards, 81 of 6561
// configurations are palindromes, so (6561 + 81) / 2 = 3321.
constexpr EvalGroup eval_group[EVAL_N_GROUPS] = {
    {"corner3x3", 9, 19683, 0, 10206, 0},
    {"corner_angle", 10, 59049, 19683, 29889, 10206},
    {"edge_2x", 10, 59049, 78732, 29646, 40095},
    {"edge_inner", 10, 59049, 137781, 29646, 69741},
    {"line2", 8, 6561, 196830, 3321, 99387},
    {"line3", 8, 6561, 203391, 3321, 102708},
    {"line4", 8, 6561, 209952, 3321, 106029},
    {"diag8", 8, 6561, 216513, 3321, 109350},
    {"diag7", 7, 2187, 223074, 1134, 112671},
    {"diag6", 6, 729, 225261, 378, 113805},
    {"diag5", 5, 243, 225990, 135, 114183},
    {"diag4", 4, 81, 226233, 45, 114318},
    {"bias", 0, 1, 226314, 1, 114363},
};

// Square indices row by row: A1 = 0, H1 = 7, A2 = 8, H8 = 63.
enum : int {
	A1, B1, C1, D1, E1, F1, G1, H1,
	A2, B2, C2, D2, E2, F2, G2, H2,
	A3, B3, C3, D3, E3, F3, G3, H3,
	A4, B4, C4, D4, E4, F4, G4, H4,
	A5, B5, C5, D5, E5, F5, G5, H5,
	A6, B6, C6, D6, E6, F6, G6, H6,
	A7, B7, C7, D7, E7, F7, G7, H7,
	A8, B8, C8, D8, E8, F8, G8, H8,
};

constexpr EvalFeature eval_feature[EVAL_N_FEATURES] = {
    {0, 9, {A1, B1, A2, B2, C1, A3, C2, B3, C3}},
    {0, 9, {H1, G1, H2, G2, F1, H3, F2, G3, F3}},
    {0, 9, {A8, A7, B8, B7, A6, C8, B6, C7, C6}},
    {0, 9, {H8, H7, G8, G7, H6, F8, G6, F7, F6}},
    {1, 10, {A5, A4, A3, A2, A1, B2, B1, C1, D1, E1}},
    {1, 10, {H5, H4, H3, H2, H1, G2, G1, F1, E1, D1}},
    {1, 10, {A4, A5, A6, A7, A8, B7, B8, C8, D8, E8}},
    {1, 10, {H4, H5, H6, H7, H8, G7, G8, F8, E8, D8}},
    {2, 10, {B2, A1, B1, C1, D1, E1, F1, G1, H1, G2}},
    {2, 10, {B7, A8, B8, C8, D8, E8, F8, G8, H8, G7}},
    {2, 10, {B2, A1, A2, A3, A4, A5, A6, A7, A8, B7}},
    {2, 10, {G2, H1, H2, H3, H4, H5, H6, H7, H8, G7}},
    {3, 10, {A1, C1, D1, C2, D2, E2, F2, E1, F1, H1}},
    {3, 10, {A8, C8, D8, C7, D7, E7, F7, E8, F8, H8}},
    {3, 10, {A1, A3, A4, B3, B4, B5, B6, A5, A6, A8}},
    {3, 10, {H1, H3, H4, G3, G4, G5, G6, H5, H6, H8}},
    {4, 8, {A2, B2, C2, D2, E2, F2, G2, H2}},
    {4, 8, {A7, B7, C7, D7, E7, F7, G7, H7}},
    {4, 8, {B1, B2, B3, B4, B5, B6, B7, B8}},
    {4, 8, {G1, G2, G3, G4, G5, G6, G7, G8}},
    {5, 8, {A3, B3, C3, D3, E3, F3, G3, H3}},
    {5, 8, {A6, B6, C6, D6, E6, F6, G6, H6}},
    {5, 8, {C1, C2, C3, C4, C5, C6, C7, C8}},
    {5, 8, {F1, F2, F3, F4, F5, F6, F7, F8}},
    {6, 8, {A4, B4, C4, D4, E4, F4, G4, H4}},
    {6, 8, {A5, B5, C5, D5, E5, F5, G5, H5}},
    {6, 8, {D1, D2, D3, D4, D5, D6, D7, D8}},
    {6, 8, {E1, E2, E3, E4, E5, E6, E7, E8}},
    {7, 8, {A1, B2, C3, D4, E5, F6, G7, H8}},
    {7, 8, {A8, B7, C6, D5, E4, F3, G2, H1}},
    {8, 7, {B1, C2, D3, E4, F5, G6, H7}},
    {8, 7, {H2, G3, F4, E5, D6, C7, B8}},
    {8, 7, {A2, B3, C4, D5, E6, F7, G8}},
    {8, 7, {G1, F2, E3, D4, C5, B6, A7}},
    {9, 6, {C1, D2, E3, F4, G5, H6}},
    {9, 6, {A3, B4, C5, D6, E7, F8}},
    {9, 6, {F1, E2, D3, C4, B5, A6}},
    {9, 6, {H3, G4, F5, E6, D7, C8}},
    {10, 5, {D1, E2, F3, G4, H5}},
    {10, 5, {A4, B5, C6, D7, E8}},
    {10, 5, {E1, D2, C3, B4, A5}},
    {10, 5, {H4, G5, F6, E7, D8}},
    {11, 4, {D1, C2, B3, A4}},
    {11, 4, {A5, B6, C7, D8}},
    {11, 4, {E1, F2, G3, H4}},
    {11, 4, {H5, G6, F7, E8}},
};

constexpr EvalLaneOffsets eval_lane_offset = [] {
	EvalLaneOffsets t{};
	for (int f = 0; f < EVAL_N_FEATURES; ++f) t.v[f] = eval_group[eval_feature[f].group].row_offset;
	// The bias lane has zero coefficients and starts at 0, so it stays on the single bias entry at
	// 226314.
	t.v[EVAL_BIAS_LANE] = eval_group[EVAL_N_GROUPS - 1].row_offset;
	return t;
}();

constexpr EvalCoefficients eval_square_coefficients = [] {
	EvalCoefficients t{};
	for (int f = 0; f < EVAL_N_FEATURES; ++f) {
		int power = 1;
		// The last square gets 3^0 and each earlier one three times more: in a corner3x3 feature
		// C3 gets 1 and A1 gets 3^8 = 6561. Lanes 46 and 47 keep zero coefficients.
		for (int k = eval_feature[f].n_squares - 1; k >= 0; --k, power *= 3)
			t.v[eval_feature[f].square[k]][f] = static_cast<std::int16_t>(power);
	}
	return t;
}();

constexpr EvalAllOnes eval_all_ones = [] {
	EvalAllOnes t{};
	for (int f = 0; f < EVAL_N_FEATURES; ++f) {
		int power = 1;
		for (int k = 0; k < eval_feature[f].n_squares; ++k) power *= 3;
		// 9 squares give (19683 - 1) / 2 = 9841; the largest, 29524 for 10 squares, fits in 16
		// bits.
		t.v[f] = static_cast<std::uint16_t>((power - 1) / 2);
	}
	return t;
}();

void eval_config_digits(int config, int n_squares, int* digits)
{
	// Config 5 with 2 squares gives digits 1, 2.
	for (int k = n_squares - 1; k >= 0; --k, config /= 3) digits[k] = config % 3;
}

int eval_config_from_digits(const int* digits, int n_squares)
{
	int config = 0;
	// The inverse of eval_config_digits: digits 1, 2 give 3 * 1 + 2 = 5.
	for (int k = 0; k < n_squares; ++k) config = 3 * config + digits[k];
	return config;
}

// Digit positions counted from the most significant (position 0).
int eval_group_mirror(int group, int config)
{
	const int n = eval_group[group].n_squares;
	int d[10], m[10];
	eval_config_digits(config, n, d);
	// Plain reversal serves the line and diagonal groups; the corner groups overwrite it below.
	// Each mapping is its own inverse, and the bias group maps 0 to 0.
	for (int k = 0; k < n; ++k) m[k] = d[n - 1 - k];
	if (group == 0) {
		// A1 B1 A2 B2 C1 A3 C2 B3 C3: the reflection in the corner's
		// diagonal exchanges B1-A2, C1-A3 and C2-B3.
		const int perm[9] = {0, 2, 1, 3, 5, 4, 7, 6, 8};
		for (int k = 0; k < n; ++k) m[k] = d[perm[k]];
	} else if (group == 1) {
		// A5 A4 A3 A2 A1 B2 B1 C1 D1 E1: the column half and the row half
		// exchange; the corner and the X square stay.
		const int perm[10] = {9, 8, 7, 6, 4, 5, 3, 2, 1, 0};
		for (int k = 0; k < n; ++k) m[k] = d[perm[k]];
	}
	return eval_config_from_digits(m, n);
}

int eval_config_swap(int config, int n_squares)
{
	int d[10];
	eval_config_digits(config, n_squares, d);
	for (int k = 0; k < n_squares; ++k)
		if (d[k] < 2) d[k] ^= 1;
	return eval_config_from_digits(d, n_squares);
}

int* eval_packing_map()
{
	// Allocated with malloc, so it must be released with free.
	int* map = static_cast<int*>(std::malloc(2 * EVAL_ROW_SIZE * sizeof(int)));
	if (map == nullptr) return nullptr;
	for (int g = 0; g < EVAL_N_GROUPS; ++g) {
		const EvalGroup& group = eval_group[g];
		int* packed = map + group.row_offset;
		int c = 0;
		for (int l = 0; l < group.size; ++l) {
			const int mirror = eval_group_mirror(g, l);
			// The lower of a mirror pair comes first and takes a new slot; the other reuses it, as
			// packed[mirror] is already filled. Self-mirrored configurations take their own slot,
			// so c ends at packed_size, 10206 for corner3x3.
			packed[l] = mirror < l ? packed[mirror] : group.packed_offset + c++;
		}
		// Runs only after the group's player-0 half is complete, because the swapped configuration
		// can lie anywhere in it.
		for (int l = 0; l < group.size; ++l) map[EVAL_ROW_SIZE + group.row_offset + l] = packed[eval_config_swap(l, group.n_squares)];
	}
	return map;
}
