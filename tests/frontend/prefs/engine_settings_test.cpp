/*
 * Engine settings tests check the word splitter, the boolean, time and level readers, the default
 * settings, and read_engine_settings, which goes through an options text line by line and changes
 * only the fields named on a line. Most file cases go through read_text, which reads a string from
 * the defaults; load_engine_settings does the same from a path and leaves the defaults when the
 * file is missing. Long lines, NUL bytes and random bytes are fed in to show that the lines around
 * them still take effect.
 */
#include "frontend/prefs/engine_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace mivaro {

// For the messages of failed comparisons.
void PrintTo(const EngineSettings& s, std::ostream* os)
{
	*os << "{type " << static_cast<int>(s.play_type) << ", time \"" << s.time_text << "\", n-tasks \"" << s.n_tasks_text
	    << "\" of " << s.n_tasks_max << ", ponder " << s.ponder << ", level " << s.engine_level << "}";
}

} // namespace mivaro

using namespace mivaro;
using namespace std::string_literals;

namespace {

// Reading starts from a default EngineSettings, so each case shows only the changes its text
// makes.
EngineSettings read_text(const std::string& text)
{
	EngineSettings settings;
	std::istringstream in(text);
	read_engine_settings(settings, in);
	return settings;
}

TEST(MivaroPrefsEngineSettings, ParseWord)
{
	struct Case {
		std::string_view line;
		std::string_view word;
		std::string_view rest;
	};
	// Leading blanks and control bytes are skipped, and the word runs to the next blank, control
	// or NUL byte; '=' and bytes above 127 are word characters.
	const Case cases[] = {
		{"level", "level", ""},
		{"  a b", "a", " b"},
		{"", "", ""},
		{" \t\r\n", "", ""},
		{"\x01\x1fx\ty", "x", "\ty"},
		{"n-tasks = 4", "n-tasks", " = 4"},
		{"=4", "=4", ""},
		{"\xc3\xa9t\xc3\xa9 z", "\xc3\xa9t\xc3\xa9", " z"}, // bytes above 127 belong to words
		{std::string_view("a\0b", 3), "a", std::string_view("\0b", 2)},
	};
	for (const Case& c : cases) {
		std::string_view s = c.line;
		EXPECT_EQ(parse_word(s), c.word) << c.line;
		EXPECT_EQ(s, c.rest) << c.line;
	}
}

TEST(MivaroPrefsEngineSettings, StrToBoolean)
{
	// Only these exact lower case words are true; there is no trimming and no other spelling.
	for (const char* yes : {"true", "yes", "on", "1"}) EXPECT_TRUE(str_to_boolean(yes)) << yes;
	for (const char* no : {"false", "no", "off", "0", "", "True", "ON", "on ", "2", "yess"}) EXPECT_FALSE(str_to_boolean(no)) << no;
}

TEST(MivaroPrefsEngineSettings, StrToSec)
{
	struct Case {
		std::string_view text;
		int seconds;
	};
	// Each colon multiplies what came before it by 60, so "1:30:00" is (1·60+30)·60 = 5400 and
	// "1::" is 3600; values that overflow are clamped to INT_MAX.
	const Case cases[] = {
		{"0:59", 59},
		{"12:00", 720},
		{"1:30:00", 5400},
		{"90", 90},
		{"abc", 0},
		{"", 0},
		{"0:30", 30},
		{" 1 2: 00", 720},  // blanks are skipped anywhere
		{"5x10", 5},        // the first other character ends the text
		{"1:\t30", 60},     // so does a control character
		{"1::", 3600},
		{"1.30", 1},        // '.' is no separator here
		{"99999999999999999999", INT_MAX},
		{"9999999:99:99:99:99", INT_MAX},
	};
	for (const Case& c : cases) EXPECT_EQ(str_to_sec(c.text), c.seconds) << c.text;
}

TEST(MivaroPrefsEngineSettings, LevelNumber)
{
	struct Case {
		std::string_view text;
		std::optional<std::int16_t> level;
	};
	// Levels must fit in int16, with one optional sign and leading spaces only: a tab before or a
	// blank after the digits is refused.
	const Case cases[] = {
		{"24", 24},      {"  24", 24},    {"+7", 7},          {"-3", -3},         {"0", 0},
		{"32767", 32767}, {"-32768", -32768}, {"32768", std::nullopt}, {"", std::nullopt},
		{"abc", std::nullopt}, {"24x", std::nullopt}, {"24 ", std::nullopt}, {"+", std::nullopt},
		{"+-5", std::nullopt}, {"--5", std::nullopt}, {"\t24", std::nullopt},
	};
	for (const Case& c : cases) EXPECT_EQ(level_number(c.text), c.level) << c.text;
}

TEST(MivaroPrefsEngineSettings, Defaults)
{
	// n_tasks_text starts as the text of n_tasks_max, which is the processor count.
	const EngineSettings settings;
	EXPECT_EQ(settings.play_type, PlayType::level);
	EXPECT_EQ(settings.time_text, "12:00");
	EXPECT_GE(settings.n_tasks_max, 1);
	EXPECT_EQ(settings.n_tasks_max, processor_count());
	EXPECT_EQ(settings.n_tasks_text, std::to_string(settings.n_tasks_max));
	EXPECT_TRUE(settings.ponder);
	EXPECT_EQ(settings.engine_level, 21);
}

// Each row: the file's text and the settings it leaves, from the defaults.
TEST(MivaroPrefsEngineSettings, OptionsFileLines)
{
	// An empty n_tasks_text keeps the default text.
	const auto expect = [](PlayType play_type, std::string time_text, std::string n_tasks_text, bool ponder, std::int16_t level) {
		EngineSettings settings;
		settings.play_type = play_type;
		settings.time_text = std::move(time_text);
		if (!n_tasks_text.empty()) settings.n_tasks_text = std::move(n_tasks_text);
		settings.ponder = ponder;
		settings.engine_level = level;
		return settings;
	};
	struct Case {
		std::string text;
		EngineSettings settings;
	};
	// Names have long and short forms (l, t, n), an optional "set" prefix and "=", and tab or CR
	// separators; a level that is not a number, is missing or lies outside int16 becomes 0; the
	// time options also set play_type.
	const Case cases[] = {
		{"n-tasks = 4", expect(PlayType::level, "12:00", "4", true, 21)},
		{"ponder off", expect(PlayType::level, "12:00", "", false, 21)},
		{"move-time 0:30", expect(PlayType::move_time, "0:30", "", true, 21)},
		{"level = 24", expect(PlayType::level, "12:00", "", true, 24)},
		{"set level 24", expect(PlayType::level, "12:00", "", true, 24)},
		{"l 24", expect(PlayType::level, "12:00", "", true, 24)},
		{"set level = 24", expect(PlayType::level, "12:00", "", true, 24)},
		{"\tlevel\t24\r", expect(PlayType::level, "12:00", "", true, 24)},
		{"level abc", expect(PlayType::level, "12:00", "", true, 0)},
		{"level", expect(PlayType::level, "12:00", "", true, 0)},
		{"level 70000", expect(PlayType::level, "12:00", "", true, 0)},
		{"t 5:00", expect(PlayType::game_time, "5:00", "", true, 21)},
		{"game-time = 10:00", expect(PlayType::game_time, "10:00", "", true, 21)},
		{"n 2", expect(PlayType::level, "12:00", "2", true, 21)},
		{"ponder yes", expect(PlayType::level, "12:00", "", true, 21)},
		{"ponder = 0", expect(PlayType::level, "12:00", "", false, 21)},
		// Names are case-sensitive; other options and comments are not ours.
		{"Level 24\nPONDER off\nhash-table-size 24\n# level 3\nverbose 2", EngineSettings{}},
		{"set\nset =\n= level 4", EngineSettings{}},
		// Later lines override earlier ones; a level keeps the time text.
		{"level 10\nlevel 30", expect(PlayType::level, "12:00", "", true, 30)},
		{"move-time 1:00\nlevel 5", expect(PlayType::level, "1:00", "", true, 5)},
		{"level 5\r\ngame-time 3:00\r\nponder off\r\nn-tasks 8\r\n", expect(PlayType::game_time, "3:00", "8", false, 5)},
	};
	for (const Case& c : cases) EXPECT_EQ(read_text(c.text), c.settings) << c.text;
}

TEST(MivaroPrefsEngineSettings, FileOnDisk)
{
	const std::string path = ::testing::TempDir() + "mivaro_prefs_vexo_" + std::to_string(getpid()) + ".ini";
	// The process id keeps the file name apart across parallel runs, and the file is removed
	// before the checks, so a failed check still leaves nothing behind.
	std::ofstream(path) << "n-tasks = 4\nponder off\nmove-time 0:30\n";
	const EngineSettings settings = load_engine_settings(path);
	std::remove(path.c_str());
	EngineSettings expected;
	expected.n_tasks_text = "4";
	expected.ponder = false;
	expected.play_type = PlayType::move_time;
	expected.time_text = "0:30";
	EXPECT_EQ(settings, expected);
}

TEST(MivaroPrefsEngineSettings, MissingFileLeavesDefaults)
{
	// A path that cannot be opened leaves every field at its default.
	EXPECT_EQ(load_engine_settings("/nonexistent-mivaro/vexo.ini"), EngineSettings{});
}

// A megabyte on one line, NUL bytes and random junk are read like any text:
// the lines around them still count.
TEST(MivaroPrefsEngineSettings, LongLinesAndJunk)
{
	const std::string long_word(1 << 20, 'x');
	EXPECT_EQ(read_text("level 7\n" + long_word + "\nponder off").engine_level, 7);
	EXPECT_EQ(read_text("n-tasks " + long_word).n_tasks_text, long_word);
	// The first line's word is "\xff\x80level", which is not an option, so it changes nothing,
	// while the "ponder off" after a NUL-only line still turns pondering off.
	EXPECT_FALSE(read_text("\0\xff\x80level\0 9\n\0\nponder off"s).ponder);

	std::mt19937 generator(2024);
	for (int round = 0; round < 50; ++round) {
		std::string junk(1000, '\0');
		for (char& c : junk) c = static_cast<char>(generator());
		// The junk may hold newlines and lines that look like options, but the final "level 12"
		// line always sets the level last.
		const EngineSettings settings = read_text(junk + "\nlevel 12\n");
		EXPECT_EQ(settings.engine_level, 12);
	}
}

} // namespace
