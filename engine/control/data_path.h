// Where the data files named by relative paths (weights, book) are found:
// engines are started by graphical programs and servers from folders of
// their own, so the working directory is only the first place looked in.
#pragma once

#include <string>
#include <vector>

struct DataPath {
	std::string path;               // the file found; empty when none was
	std::vector<std::string> tried; // every place looked in, in order
};

// An absolute path is taken as it is. A relative one is looked for in the
// working directory, beside the executable (its folder, then its parent, so
// that build/vexo finds data/), then in the installed data folder
// share/vexo next to the executable's bin/ (without a leading "data/").
DataPath data_path_find(const char* name);
// The places tried, joined with ", ", for an error message.
std::string data_path_tried(const DataPath& found);
