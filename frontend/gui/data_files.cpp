/*
 * Finds the engine's data folder and README by probing, with access(), a fixed list of places
 * relative to the engine's folder and the folder above it, and taking the first one that holds a
 * readable file.
 */
#include "frontend/gui/data_files.h"

#include "frontend/files/file_io.h"

#include <unistd.h>

namespace mivaro {

static bool readable(const std::string& path)
{
	return access(path.c_str(), R_OK) == 0;
}

// build/vexo finds ../data, an installed bin/vexo finds ../share/vexo; a
// folder beside the engine comes first.
static std::string data_folder(const std::string& engine)
{
	const std::string bin = folder_of(engine), parent = folder_of(bin);
	// A folder qualifies if either book file is readable in it; when none does, the first
	// candidate is still returned, so callers always get a path.
	for (const std::string& folder : {bin + "/data", parent + "/data", parent + "/share/vexo"})
		if (readable(folder + "/kvbook.bin") || readable(folder + "/kvbookx.bin")) return folder;
	return bin + "/data";
}

BookFiles book_files_for(const std::string& engine)
{
	const std::string folder = data_folder(engine);
	return {folder + "/kvbookx.bin", folder + "/kvbook.bin"};
}

std::string documentation_for(const std::string& engine)
{
	const std::string bin = folder_of(engine), parent = folder_of(bin);
	for (const std::string& path : {bin + "/README.md", parent + "/README.md", parent + "/share/doc/mivaro/README.md"})
		if (readable(path)) return path;
	return "";
}

} // namespace mivaro
