#include "frontend/prefs/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

using namespace mivaro;
using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), {}};
}

// Every flag and colour away from its default.
Options changed_options()
{
	Options options;
	options.show_legal = false;
	options.show_book = true;
	options.one_click = true;
	options.flip_sound = false;
	options.local_res = false;
	options.new_seed = false;
	options.spare6 = true;
	options.show_search = false;
	options.network = true;
	options.board = {1, 2, 3};
	options.black = {0xFFFF, 0, 0x1234};
	options.white = {0, 0xFFFF, 0};
	options.book_address = "https://example.org/mivaro/kvbook.bin";
	return options;
}

// A scratch folder of its own for each test, removed afterwards.
class MivaroPrefsOptionsFiles : public ::testing::Test {
protected:
	void SetUp() override
	{
		root = ::testing::TempDir() + "mivaro_prefs_" + std::to_string(getpid()) + "_" +
		       ::testing::UnitTest::GetInstance()->current_test_info()->name();
		fs::remove_all(root);
		fs::create_directories(root);
		folder = root + "/config/mivaro";
	}
	void TearDown() override { fs::remove_all(root); }

	void write_file(const std::string& bytes)
	{
		fs::create_directories(folder);
		std::ofstream(preferences_file(folder), std::ios::binary) << bytes;
	}

	std::string root;
	std::string folder;
};

TEST(MivaroPrefsOptions, Defaults)
{
	const Options options;
	EXPECT_TRUE(options.show_legal);
	EXPECT_FALSE(options.show_book);
	EXPECT_FALSE(options.one_click);
	EXPECT_TRUE(options.flip_sound);
	EXPECT_TRUE(options.local_res);
	EXPECT_TRUE(options.new_seed);
	EXPECT_TRUE(options.show_search);
	EXPECT_FALSE(options.network); // no network use unless the user asks
	EXPECT_GT(options.board.green, options.board.red);
	EXPECT_GT(options.board.green, options.board.blue);
	EXPECT_EQ(options.black, (Rgb{0, 0, 0}));
	EXPECT_EQ(options.white, (Rgb{0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST(MivaroPrefsOptions, PreferencesFolder)
{
	EXPECT_EQ(preferences_folder("/x/conf", "/home/u"), "/x/conf/mivaro");
	EXPECT_EQ(preferences_folder("", "/home/u"), "/home/u/.config/mivaro");
	EXPECT_EQ(preferences_folder("relative/conf", "/home/u"), "/home/u/.config/mivaro"); // not absolute: ignored
	EXPECT_EQ(preferences_folder("/x/conf", ""), "/x/conf/mivaro");
	EXPECT_EQ(preferences_folder("", ""), "");
	EXPECT_EQ(preferences_file("/x/mivaro"), "/x/mivaro/preferences.ini");
}

// The environment's folder and language; the variables are put back.
TEST(MivaroPrefsOptions, FromEnvironment)
{
	const char* names[] = {"XDG_CONFIG_HOME", "HOME", "LC_ALL", "LC_MESSAGES", "LANG"};
	std::vector<std::optional<std::string>> saved;
	for (const char* name : names) {
		const char* value = std::getenv(name);
		saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
	}
	setenv("XDG_CONFIG_HOME", "/x/conf", 1);
	setenv("HOME", "/home/u", 1);
	EXPECT_EQ(preferences_folder_from_environment(), "/x/conf/mivaro");
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ(preferences_folder_from_environment(), "/home/u/.config/mivaro");

	setenv("LC_ALL", "fr_FR.UTF-8", 1);
	Options options;
	EXPECT_EQ(options_language(options), Language::french);
	options.local_res = false;
	EXPECT_EQ(options_language(options), Language::english);

	for (std::size_t i = 0; i < std::size(names); ++i) {
		if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
		else unsetenv(names[i]);
	}
}

// What is saved is what the next run loads: all at once and flag by flag.
TEST_F(MivaroPrefsOptionsFiles, SurviveARestart)
{
	std::vector<Options> variants{Options{}, changed_options()};
	for (bool Options::*flag : {&Options::show_legal, &Options::show_book, &Options::one_click, &Options::flip_sound,
	                            &Options::local_res, &Options::new_seed, &Options::spare6, &Options::show_search,
	                            &Options::network}) {
		Options one;
		one.*flag = !(one.*flag);
		variants.push_back(one);
	}
	for (const Options& options : variants) {
		ASSERT_EQ(save_options(options, folder, Language::english), "");
		const LoadedOptions loaded = load_options(folder, Language::english);
		EXPECT_EQ(loaded.warning, "");
		EXPECT_TRUE(loaded.options == options);
	}
	EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
	EXPECT_EQ(fs::status(preferences_file(folder)).permissions() & fs::perms::all,
	          fs::perms::owner_read | fs::perms::owner_write);
}

// The file is for people to read too, and `network` has a key of its own.
TEST(MivaroPrefsOptions, ReadableKeys)
{
	const std::string text = options_text(changed_options());
	for (const char* line : {"[options]", "show-legal-moves=false", "show-book=true", "one-click=true", "flip-sound=false",
	                         "local-language=false", "new-seed=false", "spare=true", "show-search=false", "network=true",
	                         "[colours]", "board=1;2;3;", "black=65535;0;4660;", "white=0;65535;0;"})
		EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << text;
}

TEST_F(MivaroPrefsOptionsFiles, MissingFileGivesDefaultsSilently)
{
	const LoadedOptions loaded = load_options(folder, Language::english);
	EXPECT_EQ(loaded.warning, "");
	EXPECT_TRUE(loaded.options == Options{});
	// A folder under a regular file cannot exist either.
	write_file("x");
	const LoadedOptions under_file = load_options(preferences_file(folder) + "/mivaro", Language::english);
	EXPECT_EQ(under_file.warning, "");
	EXPECT_TRUE(under_file.options == Options{});
}

// Keys and groups the program does not know, comments and missing keys
// are no damage.
TEST(MivaroPrefsOptions, UnknownAndMissingKeys)
{
	const LoadedOptions loaded = parse_options("# hello\n[options]\nshow-book=true\nsomething=else\n[other]\nboard=x\n"
	                                           "[colours]\nwhite=1;1;1\nborder=9\n",
	                                           "p.ini", Language::english);
	EXPECT_EQ(loaded.warning, "");
	Options expected;
	expected.show_book = true;
	expected.white = {1, 1, 1};
	EXPECT_TRUE(loaded.options == expected);
	EXPECT_EQ(parse_options("", "p.ini", Language::english).warning, "");
}

// Each row: the file, then whether none of it could be read and the keys
// whose values were bad. Bad values take their defaults, good ones are
// kept: here every good value is show-book=true.
TEST(MivaroPrefsOptions, DamagedValues)
{
	struct Case {
		std::string bytes;
		bool unreadable;
		std::vector<std::string> bad_keys;
	};
	const Case cases[] = {
		{"[options]\nshow-legal-moves=maybe\nshow-book=true\n", false, {"show-legal-moves"}},
		{"[options]\nshow-book=true\nnetwork=2\nnew-seed=\n", false, {"network", "new-seed"}},
		{"[options]\nshow-book=true\n[colours]\nboard=1;2;70000\nblack=-1;0;0\nwhite=1;2\n", false, {"board", "black", "white"}},
		{"[options]\nshow-book=true\n[colours]\nboard=1;2;3;4\nblack=a;b;c\nwhite=99999999999;0;0\n", false,
		 {"board", "black", "white"}},
		{"[options]\nshow-book=true\nflip-sound=fal", false, {"flip-sound"}}, // cut in a value
		{"[options]\nshow-book=true\n[colours]\nboard=0;32896;", false, {"board"}},
		{"[opti", true, {}},                                             // cut in a group name
		{"show-book=true\n", true, {}},                                  // no group
		{"[options]\nshow-book=true\nnetwork=\xff\xfe\n", false, {"network"}}, // not UTF-8
		{"[options]\nshow-book=true\n[network]\nbook-address=http://a\\nb\n", false, {"book-address"}}, // two lines
		{"[options]\nshow-book=true\nnetwork=true\0\n"s, true, {}},            // not text
		{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, true, {}},
	};
	for (const Case& c : cases) {
		const LoadedOptions loaded = parse_options(c.bytes, "/conf/p.ini", Language::english);
		Options expected;
		expected.show_book = !c.unreadable;
		EXPECT_TRUE(loaded.options == expected) << c.bytes;
		ASSERT_NE(loaded.warning, "") << c.bytes;
		EXPECT_NE(loaded.warning.find("/conf/p.ini"), std::string::npos) << loaded.warning;
		EXPECT_EQ(loaded.warning.find("could not be read") != std::string::npos, c.unreadable) << loaded.warning;
		for (const std::string& key : c.bad_keys) EXPECT_NE(loaded.warning.find(key), std::string::npos) << loaded.warning;
	}
}

// Random bytes, and a sound file cut at every length: defaults where the
// file says nothing usable, never a crash.
TEST(MivaroPrefsOptions, RandomAndTruncatedFiles)
{
	std::mt19937 generator(516);
	for (int round = 0; round < 100; ++round) {
		std::string bytes(1 + generator() % 600, '\0');
		for (char& c : bytes) c = static_cast<char>(generator());
		const LoadedOptions loaded = parse_options(bytes, "p.ini", Language::english);
		EXPECT_TRUE(loaded.options == Options{});
		EXPECT_NE(loaded.warning, "");
	}
	const Options saved = changed_options();
	const std::string text = options_text(saved);
	for (std::size_t length = 0; length <= text.size(); ++length) {
		const LoadedOptions loaded = parse_options(std::string_view(text).substr(0, length), "p.ini", Language::english);
		const Options defaults;
		for (bool Options::*flag : {&Options::show_legal, &Options::network, &Options::spare6})
			EXPECT_TRUE(loaded.options.*flag == saved.*flag || loaded.options.*flag == defaults.*flag) << length;
		EXPECT_TRUE(loaded.options.white == saved.white || loaded.options.white == defaults.white) << length;
	}
	EXPECT_TRUE(parse_options(text, "p.ini", Language::english).options == saved);
}

TEST(MivaroPrefsOptions, WarningsInFrench)
{
	const LoadedOptions unreadable = parse_options("[opti", "p.ini", Language::french);
	EXPECT_NE(unreadable.warning.find("Le fichier de préférences «\u00a0p.ini\u00a0» est illisible"), std::string::npos)
		<< unreadable.warning;
	const LoadedOptions damaged = parse_options("[options]\nnetwork=2\n", "p.ini", Language::french);
	EXPECT_NE(damaged.warning.find("endommagées (network)"), std::string::npos) << damaged.warning;
}

// A damaged file on disc: the warning names it, and the next save replaces it.
TEST_F(MivaroPrefsOptionsFiles, DamagedFileIsReplacedBySaving)
{
	write_file(std::string("\0\x01\x02garbage\xff", 11));
	const LoadedOptions damaged = load_options(folder, Language::english);
	EXPECT_TRUE(damaged.options == Options{});
	EXPECT_NE(damaged.warning.find(preferences_file(folder)), std::string::npos) << damaged.warning;
	ASSERT_EQ(save_options(damaged.options, folder, Language::english), "");
	const LoadedOptions repaired = load_options(folder, Language::english);
	EXPECT_EQ(repaired.warning, "");
	EXPECT_TRUE(repaired.options == Options{});
}

// A file that exists but is no file: a warning, the defaults.
TEST_F(MivaroPrefsOptionsFiles, UnreadableFile)
{
	fs::create_directories(preferences_file(folder));
	const LoadedOptions loaded = load_options(folder, Language::english);
	EXPECT_TRUE(loaded.options == Options{});
	EXPECT_NE(loaded.warning.find("could not be read"), std::string::npos) << loaded.warning;
}

// The folder cannot be made under a regular file (which stops root too).
TEST_F(MivaroPrefsOptionsFiles, UnwritableFolder)
{
	const std::string regular = root + "/regular";
	std::ofstream(regular) << "x";
	const std::string unwritable = regular + "/mivaro";
	for (const Language language : {Language::english, Language::french}) {
		const std::string error = save_options(changed_options(), unwritable, language);
		EXPECT_NE(error, "");
		EXPECT_NE(error.find(unwritable), std::string::npos) << error;
	}
	EXPECT_EQ(read_all(regular), "x");
	EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

// The rename fails when the file's place holds a folder: the error is
// reported, the temporary file is gone and what was there is untouched.
TEST_F(MivaroPrefsOptionsFiles, FailedRenameLeavesNoPartialFile)
{
	const std::string blocked = preferences_file(folder);
	fs::create_directories(blocked);
	std::ofstream(blocked + "/keep") << "kept";
	const std::string error = save_options(changed_options(), folder, Language::english);
	EXPECT_NE(error, "");
	EXPECT_NE(error.find(blocked), std::string::npos) << error;
	EXPECT_EQ(read_all(blocked + "/keep"), "kept");
	std::vector<std::string> names;
	for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
	EXPECT_EQ(names, std::vector<std::string>{"preferences.ini"});
}

// Saving over an older file replaces it whole.
TEST_F(MivaroPrefsOptionsFiles, SaveReplacesTheOldFile)
{
	write_file(std::string(5000, '#') + "\n[options]\nnetwork=true\n");
	ASSERT_EQ(save_options(Options{}, folder, Language::english), "");
	EXPECT_EQ(read_all(preferences_file(folder)), options_text(Options{}));
	EXPECT_FALSE(load_options(folder, Language::english).options.network);
}

} // namespace
