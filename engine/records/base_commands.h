// The game-database commands of the text protocol ("base convert …").
#pragma once

// `param` holds the sub-command and its parameters.
void base_command(const char* param);
// Marks every game of a WThor file as the engine's own.
void wthor_vexoify(const char* path);
