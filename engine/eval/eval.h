// The pattern evaluation: 46 feature indices kept as 16-bit lanes and
// updated move by move, and the weight table they index.
#pragma once

#include "engine/board/move.h"
#include "engine/eval/eval_layout.h"

#include <cstdint>

// Digits: 0 = a disc of the side that was to move at the last build,
// 1 = a disc of the other side, 2 = empty. `player` is the digit colour to
// move now.
struct Eval {
	alignas(32) std::uint16_t feature[EVAL_N_LANES];
	int player;
};

// eval_weight_table[player][stage][entry], stage = 60 - empty squares.
using EvalWeightTable = std::int16_t[EVAL_N_STAGES][EVAL_ROW_SIZE];
extern EvalWeightTable* eval_weight_table;

enum EvalLoadStatus {
	EVAL_LOADED,
	EVAL_CANNOT_OPEN,
	EVAL_NOT_A_WEIGHT_FILE,
	EVAL_NO_VERSION,
	EVAL_NO_SCRATCH_MEMORY,
	EVAL_NO_TABLE_MEMORY,
	EVAL_SHORT_WEIGHTS,
};

// Reads a weight file into a new table of both players (freed with
// std::free); on failure nothing is kept.
EvalLoadStatus eval_load(const char* path, EvalWeightTable** table, std::uint32_t version[3]);
// Loads the process's weights once; a failure ends the program.
void eval_open(const char* path);
void eval_close();

void eval_build(Eval* eval, const Board* board);
void eval_play(Eval* eval, const Move* move);
void eval_unplay(Eval* eval, const Move* move);
void eval_pass(Eval* eval);

// The weight sum of the position in 1/128 disc, and the score it rounds to.
int eval_sum(const Eval* eval, int n_empties);
int eval_round(int sum);

static inline int eval_score(const Eval* eval, int n_empties)
{
	return eval_round(eval_sum(eval, n_empties));
}
