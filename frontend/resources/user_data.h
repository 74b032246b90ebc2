// The user's own data folder for the front-end, $XDG_DATA_HOME/mivaro (or
// ~/.local/share/mivaro): what it writes for itself lives there, never
// beside the program, which may be installed read-only.
#pragma once

#include <string>

namespace mivaro {

std::string user_data_file(const std::string& name);

} // namespace mivaro
