// The game display of the text protocol: the position with its legal moves,
// a panel of clocks and counts, and the board of move numbers.
#pragma once

#include "engine/control/play.h"

#include <cstdio>

void play_print(const Play* play, FILE* stream);
