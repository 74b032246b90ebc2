/*
 * Writes go to a private temporary made by mkstemp from the path plus a six-character suffix.
 * safe_file_close checks each stage (error flag, fflush, fsync, fclose), gives the temporary
 * ordinary permissions, renames it over the path, and deletes it after any failure.
 */
#include "engine/records/safe_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

FILE* safe_file_open(SafeFile* file, const char* path)
{
	file->path = path;
	file->temp = file->path + ".XXXXXX";
	const int fd = mkstemp(file->temp.data());
	file->f = fd < 0 ? nullptr : fdopen(fd, "wb");
	if (fd >= 0 && file->f == nullptr) {
		close(fd);
		std::remove(file->temp.c_str());
	}
	return file->f;
}

bool safe_file_close(SafeFile* file, bool ok)
{
	if (file->f == nullptr) return false;
	ok = !std::ferror(file->f) && ok;
	ok = std::fflush(file->f) == 0 && ok;
	ok = fsync(fileno(file->f)) == 0 && ok;
	ok = std::fclose(file->f) == 0 && ok;
	file->f = nullptr;
	// mkstemp makes the file private; a saved game is an ordinary file.
	const mode_t mask = umask(0);
	// umask can only be read by setting it, so the old mask is put back at once.
	umask(mask);
	ok = ok && chmod(file->temp.c_str(), 0666 & ~mask) == 0;
	ok = ok && std::rename(file->temp.c_str(), file->path.c_str()) == 0;
	if (!ok) std::remove(file->temp.c_str());
	return ok;
}
