// Files replaced whole: written under a temporary name beside the target
// and renamed over it only once every write succeeded, so that a failed
// save never leaves a half-written file in place of a good one.
#pragma once

#include <cstdio>
#include <string>

struct SafeFile {
	FILE* f;
	std::string path;
	std::string temp;
};

// Null when the temporary file cannot be created.
FILE* safe_file_open(SafeFile* file, const char* path);
// Renames the temporary over the target when `ok` and the data reached the
// disc; removes it otherwise. True when the target was replaced.
bool safe_file_close(SafeFile* file, bool ok);
