// Weights from plain Othello knowledge, for an engine that must play
// sensibly before trained weights exist.
#pragma once

#include "tools/eval_file/eval_file_writer.h"

EvalWeights eval_knowledge_weights();
