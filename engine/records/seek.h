// A move sequence from a position to a target position.
#pragma once

#include "engine/board/board.h"

// Depth-first over the moves onto the target's discs; prints the sequence
// found, nothing when none reaches the target.
void seek_position(const Board* board, int player, const char* target);
