// Writing weight files: per-stage rows of pattern weights (the engine's
// row layout, seen by the side to move) folded into the packed blocks of
// the file format, in either byte order.
#pragma once

#include "engine/eval/eval_layout.h"

#include <cstdint>
#include <string>
#include <vector>

struct EvalWeights {
	// row[stage][entry]: EVAL_N_STAGES rows of EVAL_ROW_SIZE weights in
	// 1/128 disc, digit 0 = a disc of the side to move.
	std::vector<std::vector<std::int16_t>> row;
	std::uint32_t version[3] = {1, 0, 0};
	double date = 0.0;
};

EvalWeights eval_weights_zero();

// Mirror configurations share one weight in the file: their average.
std::vector<std::int16_t> eval_pack_row(const std::vector<std::int16_t>& row);

// Writes the file; `foreign_order` writes it as a machine of the other byte
// order would. Returns false (with errno set) when it cannot be written.
bool eval_file_write(const std::string& path, const EvalWeights& weights, bool foreign_order);

// Reads per-stage weights from text lines "<stages> <group> <digits> <weight>":
// stages as "12" or "20-40", the group by name, the configuration as its
// digits (0 own disc, 1 opponent disc, 2 empty; most significant first),
// the weight in 1/128 disc. Blank lines and lines starting with '#' are
// skipped. On a bad line returns false with a message naming it.
bool eval_weights_read_text(const std::string& path, EvalWeights* weights, std::string* error);
