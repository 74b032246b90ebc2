#include "frontend/files/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mivaro {

namespace {

// 0, or the errno of the first failure; EIO when the disk takes nothing.
int write_all(int fd, std::span<const std::uint8_t> bytes)
{
	for (std::size_t done = 0; done < bytes.size();) {
		const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR) continue;
		if (n <= 0) return n < 0 ? errno : EIO;
		done += static_cast<std::size_t>(n);
	}
	return 0;
}

// The data reach the disk before the rename makes them the file, so that a
// crash cannot leave an empty file under the name.
int write_synced(int fd, std::span<const std::uint8_t> bytes)
{
	// mkstemp makes the file private; a saved game is an ordinary document.
	if (fchmod(fd, 0644) != 0) return errno;
	if (const int err = write_all(fd, bytes)) return err;
	return fsync(fd) == 0 ? 0 : errno;
}

} // namespace

FileError read_file_start(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) return error_from_errno(errno);
	std::vector<std::uint8_t> read_bytes(limit);
	std::size_t done = 0;
	int err = 0;
	while (done < limit) {
		const ssize_t n = read(fd, read_bytes.data() + done, limit - done);
		if (n < 0 && errno == EINTR) continue;
		if (n < 0) err = errno;
		if (n <= 0) break;
		done += static_cast<std::size_t>(n);
	}
	close(fd);
	if (err != 0) return error_from_errno(err);
	read_bytes.resize(done);
	bytes = std::move(read_bytes);
	return {};
}

FileError replace_file(const std::string& path, std::span<const std::uint8_t> bytes)
{
	// A name that ends with a slash names a folder, never a file to write.
	if (path.empty() || path.back() == '/') return {BAD_NAME};
	std::string temporary = path + ".XXXXXX";
	const int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0) return error_from_errno(errno);
	int err = write_synced(fd, bytes);
	if (close(fd) != 0 && err == 0) err = errno;
	if (err == 0 && rename(temporary.c_str(), path.c_str()) != 0) err = errno;
	if (err == 0) return {};
	unlink(temporary.c_str());
	return error_from_errno(err);
}

std::string folder_of(const std::string& path)
{
	const std::size_t slash = path.rfind('/');
	if (slash == std::string::npos) return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace mivaro
