/*
 * Records a principal variation move by move and prints it in columns, padded to a fixed width
 * when asked.
 */
#include "engine/search/line.h"

#include "engine/board/move.h"

#include <cstdlib>
#include <cstring>

void line_init(Line* line, int colour)
{
	line->n_moves = 0;
	line->colour = colour;
}

void line_push(Line* line, int x)
{
	// Moves past GAME_SIZE are dropped.
	if (line->n_moves < GAME_SIZE) line->move[line->n_moves++] = static_cast<signed char>(x);
}

void line_print(const Line* line, int width, const char* separator, FILE* stream)
{
	const int c = 2 + (separator ? static_cast<int>(std::strlen(separator)) : 0);
	int d = std::abs(width);
	int colour = line->colour;
	// Each move takes c columns: 2 for the move plus the separator. Example: width 10 with " "
	// gives c = 3 and room for 3 moves.
	for (int i = 0; i < line->n_moves && d > c; ++i, d -= c) {
		colour = !colour;
		if (i > 0 && separator) std::fputs(separator, stream);
		move_print(line->move[i], colour, stream);
	}
	if (width < 0) return;
	for (d = d < width ? d : width; d > c; d -= c) {
		std::fputs("  ", stream);
		if (separator) std::fputs(separator, stream);
	}
}
