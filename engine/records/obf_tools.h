// Problem-file tools: answering bare positions, and keeping the problems
// with one clearly best move.
#pragma once

#include "engine/search/search.h"

// Every position of `in` written to `out` with the exact scores of all its
// moves; warns and returns on a missing or unusable file.
void script_to_obf(Search* search, const char* in, const char* out);
// False when a file cannot be opened.
bool obf_filter(const char* in, const char* out);
