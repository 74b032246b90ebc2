// The game-database commands of the text protocol ("base convert …").
#pragma once

struct Search;

// `param` holds the sub-command and its parameters.
void base_command(Search* search, const char* param);
// Marks every game of a WThor file as the engine's own.
void wthor_vexoify(const char* path);
