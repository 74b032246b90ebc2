#include "frontend/resources/user_data.h"

#include <cstdlib>

namespace mivaro {

std::string user_data_file(const std::string& name)
{
	const char* data = std::getenv("XDG_DATA_HOME");
	const char* home = std::getenv("HOME");
	// A relative XDG_DATA_HOME is to be ignored, as the standard says.
	const std::string folder = data && *data == '/' ? data : std::string(home ? home : ".") + "/.local/share";
	return folder + "/mivaro/" + name;
}

} // namespace mivaro
