/*
 * Finds a data file by trying candidate paths in order, recording each one tried, and stops at the
 * first the process can read.
 */
#include "engine/control/data_path.h"

#include <climits>
#include <cstring>
#include <unistd.h>

static std::string executable_folder()
{
	char buffer[PATH_MAX];
	const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
	if (n <= 0) return "";
	const std::string exe(buffer, static_cast<size_t>(n));
	// The path read from /proc/self/exe is absolute, so it always has a '/' to cut at.
	return exe.substr(0, exe.rfind('/'));
}

static bool readable(const std::string& path)
{
	return access(path.c_str(), R_OK) == 0;
}

DataPath data_path_find(const char* name)
{
	DataPath found;
	const std::string relative = name ? name : "";
	std::vector<std::string> places = {relative};
	// An empty or absolute name is tried only as it is.
	if (!relative.empty() && relative[0] != '/') {
		const std::string folder = executable_folder();
		if (!folder.empty()) {
			const std::string parent = folder.substr(0, folder.rfind('/'));
			// data/eval.dat is looked for in share/vexo as eval.dat.
			const std::string installed = relative.rfind("data/", 0) == 0 ? relative.substr(5) : relative;
			places.insert(places.end(), {folder + "/" + relative, parent + "/" + relative, parent + "/share/vexo/" + installed});
		}
	}
	for (const std::string& place : places) {
		found.tried.push_back(place);
		if (readable(place)) {
			found.path = place;
			break;
		}
	}
	return found;
}

std::string data_path_tried(const DataPath& found)
{
	std::string list;
	for (const std::string& place : found.tried) list += (list.empty() ? "" : ", ") + place;
	return list;
}
