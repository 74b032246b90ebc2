// The book's files: binary round trips, the text form, merging, and files
// that are not sound books.
#include "engine/book/book_file.h"
#include "tests/book/book_fixture.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string read_bytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes)
{
	// The temporary stream is closed at the end of the statement, so the bytes are on disk before
	// the next step.
	std::ofstream(path, std::ios::binary) << bytes;
}

// Every record in a form that does not depend on the order of the index.
std::map<std::pair<u64, u64>, std::string> contents(Book* book)
{
	// Keys are the stored boards, and links go through a map by move. Two books therefore compare
	// equal whatever order their index or link arrays hold. int() prints the char-sized fields as
	// numbers.
	std::map<std::pair<u64, u64>, std::string> all;
	book_for_each(book, [&](const Position& p) {
		std::ostringstream s;
		s << int(p.level) << " leaf " << int(p.leaf.move) << ":" << int(p.leaf.score) << " score " << p.score.value << " ["
		  << p.score.lower << "," << p.score.upper << "] " << p.n_wins << "/" << p.n_draws << "/" << p.n_losses << "/" << p.n_lines
		  << " links";
		std::map<int, int> links;
		for (int i = 0; i < p.n_link; ++i) links[p.links[i].move] = p.links[i].score;
		for (auto [move, score] : links) s << " " << move << ":" << score;
		all[{p.board.player, p.board.opponent}] = s.str();
	});
	return all;
}

class BookFiles : public BookTest {
protected:
	void SetUp() override
	{
		BookTest::SetUp();
		capture_stderr([&] {
			add_line(&book, BOOK_GAME_1);
			add_line(&book, BOOK_GAME_2);
			for (const char* line : BOOK_LINES) add_line(&book, line);
		});
		path = dir + "/book.dat";
		// Every test starts with this book saved at path.
		ASSERT_TRUE(book_save(&book, path.c_str()));
	}
	// Loads a file that must be refused: the book is left empty, the error
	// names the file and the reason, and the file is not touched.
	void expect_refused(const std::string& bytes, const std::string& reason)
	{
		const std::string bad = dir + "/bad.dat";
		write_bytes(bad, bytes);
		Book other{};
		other.search = &search;
		// The result is set to LOADED first, so only a load that returns REFUSED passes.
		BookLoad loaded = BOOK_LOADED;
		const std::string err = capture_stderr([&] { loaded = book_load(&other, bad.c_str()); });
		EXPECT_EQ(loaded, BOOK_REFUSED) << reason;
		EXPECT_EQ(other.n_nodes, 0) << reason;
		EXPECT_NE(err.find(bad), std::string::npos) << err;
		EXPECT_NE(err.find(reason), std::string::npos) << err;
		// A refused file is left byte for byte as it was written.
		EXPECT_EQ(read_bytes(bad), bytes);
		book_clear(&other);
	}
	std::string path;
};

TEST_F(BookFiles, SaveLoadSaveGivesTheSameBytes)
{
	EXPECT_GT(book.n_nodes, 60);
	Book loaded{};
	ASSERT_EQ(book_load(&loaded, path.c_str()), BOOK_LOADED);
	EXPECT_EQ(loaded.n_nodes, book.n_nodes);
	EXPECT_EQ(contents(&loaded), contents(&book));
	EXPECT_FALSE(loaded.need_saving);
	const std::string again = dir + "/again.dat";
	loaded.date = book.date; // the date is the only field a save renews
	ASSERT_TRUE(book_save(&loaded, again.c_str()));
	std::string a = read_bytes(path), b = read_bytes(again);
	ASSERT_EQ(a.size(), b.size());
	// The first 18 bytes hold the date; everything after them must match byte for byte.
	EXPECT_EQ(a.substr(18), b.substr(18)) << "all but the date";
	book_clear(&loaded);
}

TEST_F(BookFiles, ExportImportExportGivesTheSameText)
{
	const std::string first = dir + "/first.txt", second = dir + "/second.txt";
	ASSERT_TRUE(book_export(&book, first.c_str()));
	Book imported{};
	imported.search = &search;
	capture_stderr([&] {
		// Import gives the positions only. Linking, repair, negamax and sorting rebuild the rest
		// before the second export.
		ASSERT_TRUE(book_import(&imported, first.c_str()));
		book_link_all(&imported);
		book_check_and_repair(&imported);
		book_run_negamax(&imported);
		book_sort_links(&imported);
	});
	EXPECT_EQ(imported.n_nodes, book.n_nodes);
	ASSERT_TRUE(book_export(&imported, second.c_str()));
	EXPECT_EQ(read_bytes(second), read_bytes(first));
	EXPECT_EQ(contents(&imported), contents(&book)) << "links and negamax rebuilt from the leaves";
	book_clear(&imported);
}

TEST_F(BookFiles, ImportStopsAtTheFirstBadLine)
{
	const std::string text = dir + "/bad.txt";
	// Line two has level 99, which is clamped to 60 with a warning. Line three is not a board, so
	// import stops there and the fourth line is never stored, leaving two positions.
	std::ofstream(text) << "---------------------------OX------XO--------------------------- X,21,F5,0\n"
	                    << "---------------------------XO------OOO-------------------------- X,99,F4,-2\n"
	                    << "not a board\n"
	                    << "--------------------OX-----OOO-----XO--------------------------- X,4,F5,-6\n";
	Book imported{};
	const std::string err = capture_stderr([&] { book_import(&imported, text.c_str()); });
	EXPECT_EQ(imported.n_nodes, 2);
	EXPECT_NE(err.find("\nWARNING: level = 99 is out of range. Set to 60\n"), std::string::npos) << err;
	EXPECT_NE(err.find("\nWARNING: wrong board: not a board\n\nWARNING: => wrong position\n"), std::string::npos) << err;
	// The clamped level also becomes the book's level.
	EXPECT_EQ(imported.options.level, 60);
	book_clear(&imported);
}

TEST_F(BookFiles, MergeEqualsABookBuiltFromBoth)
{
	Book a{}, b{}, both{};
	capture_stderr([&] {
		fresh(&a), fresh(&b), fresh(&both);
		for (Book* x : {&a, &both}) add_line(x, BOOK_GAME_1), add_line(x, BOOK_LINES[0]), add_line(x, BOOK_LINES[2]);
		for (Book* x : {&b, &both}) add_line(x, BOOK_GAME_2), add_line(x, BOOK_LINES[1]), add_line(x, BOOK_LINES[3]);
		book_merge_from(&a, &b);
		book_check_and_repair(&a);
		book_link_all(&a);
		book_run_negamax(&a);
		book_sort_links(&a);
	});
	EXPECT_EQ(a.n_nodes, both.n_nodes);
	EXPECT_EQ(contents(&a), contents(&both));
	for (Book* x : {&a, &b, &both}) book_clear(x);
}

TEST_F(BookFiles, UnsoundFilesAreRefusedWhole)
{
	const std::string good = read_bytes(path);
	// Copies the saved file with bytes overwritten from an offset.
	const auto with = [&](size_t at, const std::string& bytes) {
		std::string s = good;
		s.replace(at, bytes.size(), bytes);
		return s;
	};
	const std::string big_count("\xff\xff\xff\x0f", 4);
	// This is the header's position count with its first byte lowered by one.
	std::string small_count = good.substr(38, 4);
	small_count[0] = static_cast<char>(small_count[0] - 1);
	// Ten megabytes of seeded random bytes, the same on every run.
	std::string random(10 << 20, '\0');
	Random r;
	random_seed(&r, 7);
	for (char& c : random) c = static_cast<char>(random_get(&r));
	// The first record's first link: its move byte names an occupied square.
	const size_t first_link = 42 + 40;
	ASSERT_GT(static_cast<unsigned char>(good[42 + 38]), 0) << "the first record has links";

	expect_refused("", "is not an vexo opening book");
	expect_refused(with(0, "XOEV"), "is not an vexo opening book");
	expect_refused(with(8, "\x03"), "is not a compatible version");
	expect_refused(good.substr(0, 30), "Cannot read book settings from");
	expect_refused(good.substr(0, good.size() - 3), "the file ends inside a position");
	expect_refused(with(38, big_count), "its header counts more positions than the file holds");
	expect_refused(with(38, small_count), "positions, its header says");
	// 27 is d4 (3 + 8 x 3), which is occupied from the start, so the link's move is wrong.
	expect_refused(with(first_link + 1, std::string(1, 27)), "link D4 is wrong");
	expect_refused(random, "is not an vexo opening book");

	// A different byte 9 still loads, while a different byte 8 is refused as another version.
	write_bytes(dir + "/release.dat", with(9, "\x07"));
	Book other{};
	EXPECT_EQ(book_load(&other, (dir + "/release.dat").c_str()), BOOK_LOADED) << "another release byte is accepted";
	EXPECT_EQ(other.n_nodes, book.n_nodes);
	book_clear(&other);
}

TEST_F(BookFiles, SavesReportFailuresAndLeaveNoTemporaryFiles)
{
	// Saving into a folder that does not exist fails and says so.
	const std::string err = capture_stderr([&] { EXPECT_FALSE(book_save(&book, (dir + "/no/such/folder/book.dat").c_str())); });
	EXPECT_NE(err.find("Cannot save book to " + dir + "/no/such/folder/book.dat"), std::string::npos) << err;
	ASSERT_TRUE(book_save(&book, path.c_str())) << "over the previous file";
	int files = 0;
	// The folder is fresh, so the only regular file may be book.dat.
	for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
	EXPECT_EQ(files, 1) << "the book alone, no temporary file left";
}

} // namespace
