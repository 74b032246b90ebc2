// The solver test against the theoretical scores of a WThor database.
#pragma once

#include "engine/search/search.h"

// Solves every game's position at the file's depth and counts the scores
// that differ from the file's; returns that count.
int wthor_test(Search* search, const char* file);
