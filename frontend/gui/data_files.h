// Where the front-end finds the files that come with the engine: its book
// and its documentation sit in the engine's data folder or beside it, in
// the build tree as in an installed tree.
#pragma once

#include "frontend/book/kv_book_file.h"

#include <string>

namespace mivaro {

// The book files in the data folder of the engine at `engine`.
BookFiles book_files_for(const std::string& engine);
// The README beside the engine's folder, or the installed one; empty when
// there is none.
std::string documentation_for(const std::string& engine);

} // namespace mivaro
