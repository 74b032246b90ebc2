// The evaluation against the exact results of a WThor file: a table of
// (search score, true score) counts, its statistics and a picture of it
// ("weval.ppm" in the working directory).
#pragma once

struct Search;

void weval(Search* search, const char* file);
