// The exact solver over the games of a collection: finding (and correcting)
// the mistakes of their last moves, and completing unfinished games.
#pragma once

#include "engine/records/game_base.h"

struct Search;

// The positions with at most n empty squares where the move played scores
// below the best alternative; with `correct` the game continues from the
// earliest of them with the alternative and the solver's line.
int game_analyze(Game* game, Search* search, int n, bool correct);
void base_analyze(GameBase* base, Search* search, int n, bool correct);
// Plays every unfinished game to its end at the current level.
void base_complete(GameBase* base, Search* search);
