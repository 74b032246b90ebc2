// The book download against a web server started by the test: only a sound
// book replaces the file, dated as the server dates it; a corrupt answer,
// a missing file, a stalled connection and "not modified" leave the file
// as it was.
#include "frontend/book/book_update.h"
#include "frontend/book/kv_book_file.h"

#include "tests/support/http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace mivaro;

namespace {

// 1 December 2026, 10:00:00 UTC.
constexpr const char* SERVER_DATE = "Tue, 01 Dec 2026 10:00:00 GMT";
constexpr time_t SERVER_TIME = 1796119200;

std::string read_all(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), {}};
}

time_t modified(const std::string& path)
{
	struct stat info {};
	return stat(path.c_str(), &info) == 0 ? info.st_mtime : -1;
}

struct MivaroBookUpdate : ::testing::Test {
	HttpServer server;
	std::string folder;
	std::string path;
	std::string old_book; // a sound book with one line
	std::string new_book; // the shipped book

	void SetUp() override
	{
		if (!server.listening()) GTEST_SKIP() << "no local port to serve on";
		folder = ::testing::TempDir() + "mivaro_update_" + std::to_string(getpid());
		mkdir(folder.c_str(), 0755);
		path = folder + "/kvbook.bin";
		KvBook book;
		book.root.children.resize(1);
		book.root.children[0].move = static_cast<MoveType>(square_of(5, 6));
		count_lines(book.root);
		const std::vector<std::uint8_t> bytes = *write_book(book);
		old_book.assign(bytes.begin(), bytes.end());
		std::ofstream(path, std::ios::binary) << old_book;
		const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}}; // 9 September 2001
		utimensat(AT_FDCWD, path.c_str(), old_times, 0);
		new_book = read_all(VEXO_DATA_DIR "/kvbook.bin");
		ASSERT_FALSE(new_book.empty());
	}
	void TearDown() override
	{
		for (const std::string& name : files()) std::remove((folder + "/" + name).c_str());
		rmdir(folder.c_str());
	}
	std::vector<std::string> files() const
	{
		std::vector<std::string> names;
		if (DIR* dir = opendir(folder.c_str())) {
			while (const dirent* entry = readdir(dir))
				if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
			closedir(dir);
		}
		return names;
	}
	BookUpdateResult update(const std::string& where)
	{
		BookUpdateRequest request{server.url(where), path};
		request.connect_seconds = 2;
		request.stall_seconds = 1;
		request.total_seconds = 10;
		return update_book(request);
	}
};

TEST_F(MivaroBookUpdate, ANewerSoundBookReplacesTheFileWithTheServersDate)
{
	server.set("/kvbook.bin", {200, new_book, SERVER_DATE, false});
	BookUpdateRequest request{server.url("/kvbook.bin"), path};
	// On a thread of its own: the caller is free until it asks for the end.
	const BookUpdateResult result = start_book_update(request).get();
	ASSERT_EQ(result.outcome, BookUpdateOutcome::updated) << result.detail;
	EXPECT_EQ(read_all(path), new_book);
	EXPECT_EQ(modified(path), SERVER_TIME);
	EXPECT_EQ(files(), std::vector<std::string>{"kvbook.bin"}) << "a temporary file was left";
	std::string error;
	EXPECT_TRUE(load_books({"", path}, error)) << error;
	// It asked for anything newer than the old file.
	ASSERT_EQ(server.requests().size(), 1u);
	EXPECT_NE(server.requests()[0].find("If-Modified-Since: Sun, 09 Sep 2001 01:46:40 GMT"), std::string::npos)
		<< server.requests()[0];

	// The next request gives the server's date; "not modified" keeps it.
	server.set("/kvbook.bin", {304, "", "", false});
	EXPECT_EQ(update("/kvbook.bin").outcome, BookUpdateOutcome::not_modified);
	EXPECT_NE(server.requests().back().find(std::string("If-Modified-Since: ") + SERVER_DATE), std::string::npos);
	EXPECT_EQ(read_all(path), new_book);
	EXPECT_EQ(modified(path), SERVER_TIME);
}

TEST_F(MivaroBookUpdate, EveryOtherAnswerLeavesTheFileAsItWas)
{
	std::string truncated = new_book.substr(0, new_book.size() / 2);
	const struct {
		const char* name;
		HttpServer::Reply reply;
	} cases[] = {
		{"corrupt", {200, "this is not a book, just text served as one", SERVER_DATE, false}},
		{"truncated", {200, truncated, SERVER_DATE, false}},
		{"missing", {404, "<html>not here</html>", "", false}},
		{"server error", {500, new_book, SERVER_DATE, false}},
		{"stalled", {200, new_book, SERVER_DATE, true}},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		server.set("/kvbook.bin", test.reply);
		const auto start = std::chrono::steady_clock::now();
		const BookUpdateResult result = update("/kvbook.bin");
		EXPECT_EQ(result.outcome, BookUpdateOutcome::failed);
		EXPECT_FALSE(result.detail.empty());
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the download did not give up";
		EXPECT_EQ(read_all(path), old_book);
		EXPECT_EQ(modified(path), 1000000000);
		EXPECT_EQ(files(), std::vector<std::string>{"kvbook.bin"});
	}
}

TEST_F(MivaroBookUpdate, CancelEndsAStalledDownloadAtOnce)
{
	server.set("/kvbook.bin", {200, new_book, SERVER_DATE, true});
	std::atomic<bool> cancel{false};
	BookUpdateRequest request{server.url("/kvbook.bin"), path};
	request.cancel = &cancel;
	std::future<BookUpdateResult> running = start_book_update(request);
	EXPECT_EQ(running.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
	const auto start = std::chrono::steady_clock::now();
	cancel = true;
	EXPECT_EQ(running.get().outcome, BookUpdateOutcome::failed);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
	EXPECT_EQ(read_all(path), old_book);
}

TEST_F(MivaroBookUpdate, NoAddressOrNoServerChangesNothing)
{
	const std::size_t asked = server.requests().size();
	EXPECT_EQ(update_book({"", path}).outcome, BookUpdateOutcome::failed);
	// Only the web: a local file is no download address.
	EXPECT_EQ(update_book({"file://" + path, path}).outcome, BookUpdateOutcome::failed);
	// A port nobody listens on: the server's own, once it is gone.
	std::string gone_url;
	{
		HttpServer gone;
		gone_url = gone.url("/kvbook.bin");
	}
	EXPECT_EQ(update_book({gone_url, path}).outcome, BookUpdateOutcome::failed);
	EXPECT_EQ(server.requests().size(), asked);
	EXPECT_EQ(read_all(path), old_book);
}

} // namespace
