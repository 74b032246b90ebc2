// A collection of games, loaded from and saved to any game file format by
// its extension (.txt, .ggf, .sgf, .pgn, .edx, .wtb).
#pragma once

#include "engine/records/game.h"

struct GameBase {
	Game* game;
	int n_games;
	int capacity;
};

void base_init(GameBase* base);
void base_free(GameBase* base);
// False (with an error report) when the array cannot grow.
bool base_append(GameBase* base, const Game* game);
// True when the collection holds at least one game.
bool base_load(GameBase* base, const char* path);
// Appends the games to those the file already holds and rewrites it whole.
bool base_save(const GameBase* base, const char* path);
// Replaces the file's games by these.
bool base_rewrite(const GameBase* base, const char* path);
