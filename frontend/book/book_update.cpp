#include "frontend/book/book_update.h"

#include "frontend/book/kv_book_file.h"
#include "frontend/files/file_error.h"
#include "frontend/files/file_io.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mivaro {

// Far above any book; a server that sends more is not sending a book.
static constexpr std::size_t MAX_DOWNLOAD = 64u << 20;

namespace {

struct Download {
	const BookUpdateRequest* request = nullptr;
	std::vector<std::uint8_t> body;
	bool too_large = false;
	curl_off_t received = -1;
	std::chrono::steady_clock::time_point last_byte = std::chrono::steady_clock::now();
};

struct CurlDeleter {
	void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

} // namespace

static std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
	Download& download = *static_cast<Download*>(user);
	const std::size_t n = size * count;
	if (download.body.size() + n > MAX_DOWNLOAD) {
		download.too_large = true;
		return 0; // anything but n ends the transfer
	}
	download.body.insert(download.body.end(), data, data + n);
	return n;
}

// libcurl's own low-speed check averages over several seconds; a stall is
// simply no new byte for the request's time, and a cancel ends it at once.
static int watch(void* user, curl_off_t, curl_off_t now_received, curl_off_t, curl_off_t)
{
	Download& download = *static_cast<Download*>(user);
	const auto now = std::chrono::steady_clock::now();
	if (now_received != download.received) {
		download.received = now_received;
		download.last_byte = now;
	}
	const BookUpdateRequest& request = *download.request;
	if (request.cancel != nullptr && request.cancel->load()) return 1;
	return now - download.last_byte > std::chrono::seconds(request.stall_seconds) ? 1 : 0;
}

static BookUpdateResult failure(std::string detail)
{
	return {BookUpdateOutcome::failed, std::move(detail)};
}

// The whole body replaces the book at once (a reader sees the old file or
// the new one), dated as the server dates it.
static BookUpdateResult replace_book(const std::string& path, const std::vector<std::uint8_t>& body, curl_off_t date)
{
	const FileError error = replace_file(path, body);
	if (error.failed()) return failure("cannot write " + path + ": " + file_error_text(error, Language::english));
	if (date >= 0) {
		// The next request asks for anything newer than the server's copy;
		// without the date it only costs a whole download next time.
		const timespec times[2] = {{static_cast<time_t>(date), 0}, {static_cast<time_t>(date), 0}};
		utimensat(AT_FDCWD, path.c_str(), times, 0);
	}
	return {BookUpdateOutcome::updated, {}};
}

BookUpdateResult update_book(const BookUpdateRequest& request)
{
	if (request.url.empty()) return failure("no download address");
	struct stat local {};
	const bool exists = stat(request.path.c_str(), &local) == 0;
	if (access(exists ? request.path.c_str() : folder_of(request.path).c_str(), W_OK) != 0)
		return failure(request.path + " is not writable");

	static std::once_flag global_init;
	std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
	std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
	if (!curl) return failure("curl_easy_init failed");
	CURL* c = curl.get();
	Download download;
	download.request = &request;
	char error[CURL_ERROR_SIZE] = "";
	curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
	// Only the web: an address from the preferences must not read local
	// files or speak other protocols.
	curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
	// Signals would reach the wrong thread of the program.
	curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connect_seconds);
	curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watch);
	curl_easy_setopt(c, CURLOPT_XFERINFODATA, &download);
	curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(c, CURLOPT_TIMEOUT, request.total_seconds);
	curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
	curl_easy_setopt(c, CURLOPT_USERAGENT, "mivaro");
	curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
	curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
	curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
	curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
	if (exists) {
		curl_easy_setopt(c, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
		curl_easy_setopt(c, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(local.st_mtime));
	}
	const CURLcode code = curl_easy_perform(c);
	if (download.too_large) return failure("the answer is larger than any book");
	if (code == CURLE_ABORTED_BY_CALLBACK) return failure("the download stalled or was cancelled");
	if (code != CURLE_OK) return failure(error[0] != '\0' ? error : curl_easy_strerror(code));

	long unmet = 0;
	curl_easy_getinfo(c, CURLINFO_CONDITION_UNMET, &unmet);
	if (unmet != 0 || download.body.empty()) return {BookUpdateOutcome::not_modified, {}};
	if (!parse_book(download.body)) return failure("the answer is not a sound book");
	curl_off_t date = -1;
	curl_easy_getinfo(c, CURLINFO_FILETIME_T, &date);
	return replace_book(request.path, download.body, date);
}

std::future<BookUpdateResult> start_book_update(BookUpdateRequest request)
{
	return std::async(std::launch::async, [request = std::move(request)] { return update_book(request); });
}

} // namespace mivaro
