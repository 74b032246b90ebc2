// The errors of opening and saving games, with the codes the front-end has
// always shown for them, and the text of the alert that reports one.
#pragma once

#include "frontend/resources/language.h"

#include <string>

namespace mivaro {

// The codes of the errors with a message of their own. Any other system
// error keeps its errno value, which is positive.
inline constexpr int FILE_OK = 0;
inline constexpr int BAD_RECORD = -1; // not a game file, or a damaged one
inline constexpr int DIRECTORY_FULL = -33;
inline constexpr int DISK_FULL = -34;
inline constexpr int BAD_NAME = -37;
inline constexpr int END_OF_FILE = -39; // the file ends before the game does
inline constexpr int WRITE_PROTECTED = -44; // the volume is locked by hardware
inline constexpr int FILE_LOCKED = -45;
inline constexpr int VOLUME_LOCKED = -46; // the volume is locked by software
inline constexpr int FILE_BUSY = -47;

struct FileError {
	int code = FILE_OK;
	bool failed() const { return code != FILE_OK; }
	bool operator==(const FileError&) const = default;
};

// The code of a system error: the errors the user can act on (a full disk,
// a read-only disk, a locked file…) get their own message.
FileError error_from_errno(int err);
// The alert's message: its own text for the codes above, and the system's
// description with the number for any other error. There is no alert for
// FILE_OK.
std::string file_error_text(FileError error, Language language);

} // namespace mivaro
