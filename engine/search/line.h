// A principal variation: up to 80 moves, passes included.
#pragma once

#include <cstdio>

inline constexpr int GAME_SIZE = 80;

struct Line {
	signed char move[GAME_SIZE];
	int n_moves;
	int colour; // of the first mover
};

void line_init(Line* line, int colour);
void line_push(Line* line, int x);
// At most |width| columns; a positive width pads to its full length.
void line_print(const Line* line, int width, const char* separator, FILE* stream);
