// Refreshing the book file from a web server at start-up: the server is
// asked for a newer file than the one on disk, and an answer replaces the
// file only when it is a sound book. Any failure leaves the old file as it
// was; the caller may log the reason, the user is not troubled with it.
#pragma once

#include <atomic>
#include <future>
#include <string>

namespace mivaro {

struct BookUpdateRequest {
	std::string url;  // http or https; empty: no network use at all
	std::string path; // the book file the answer replaces
	long connect_seconds = 10;
	// A server that sends nothing for this long is given up; a slow but
	// moving download is not.
	long stall_seconds = 20;
	long total_seconds = 300;
	// Set by the caller (for one, a program that quits) to give up at once;
	// it must outlive the download.
	const std::atomic<bool>* cancel = nullptr;
};

enum class BookUpdateOutcome { updated, not_modified, failed };

struct BookUpdateResult {
	BookUpdateOutcome outcome = BookUpdateOutcome::failed;
	std::string detail; // why it failed, for the log
};

// Downloads and replaces the file; blocks until done or given up.
BookUpdateResult update_book(const BookUpdateRequest& request);
// The same on a thread of its own, so the user interface keeps running.
std::future<BookUpdateResult> start_book_update(BookUpdateRequest request);

} // namespace mivaro
