// A file's bytes in and out with the errors the user is shown: reading the
// start of a file, and replacing a file whole.
#pragma once

#include "frontend/files/file_error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mivaro {

// bytes := the first `limit` bytes of the file (all of a shorter one); on
// failure bytes is untouched. The limit keeps a wrong choice in the open
// dialog (a huge file) from being read whole.
FileError read_file_start(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);
// Writes `bytes` to a temporary file in the same folder, flushes it to the
// disk and renames it to `path`: whatever happens, `path` holds the old
// file or the new one, never part of one, and no temporary file is left.
FileError replace_file(const std::string& path, std::span<const std::uint8_t> bytes);
// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path);

} // namespace mivaro
