/*
 * Checks how option names and values are read, one pair at a time or from a file, and how
 * options_check_bounds clamps them. Every test writes into the global `options`; the fixture
 * copies it first and puts it back after options_release, so no setting leaks into the next test.
 * options_parse returns how many of its two arguments it used: 2 for a name with a value, 1 for a
 * flag and 0 when nothing applies.
 */
#include "engine/control/options.h"
#include "tests/test_support.h"

#include <fstream>

namespace {

// Every test starts from the default options and leaves them so.
class OptionsTest : public testing::Test {
protected:
	void SetUp() override { saved = options; }
	void TearDown() override
	{
		// Releasing comes first, while `options` still holds the test's own values.
		options_release();
		options = saved;
	}
	std::string write_file(const std::string& text)
	{
		const std::string path = make_temp_directory() + "/options.ini";
		// Binary mode writes the text exactly as given.
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}
	Options saved;
};

TEST_F(OptionsTest, NameFormsAndReturnValues)
{
	EXPECT_EQ(options_parse("level", "5"), 2);
	EXPECT_EQ(options.level, 5);
	// One or two leading dashes are accepted; "---" below is refused.
	EXPECT_EQ(options_parse("--l", "7"), 2);
	EXPECT_EQ(options.level, 7);
	EXPECT_EQ(options_parse("-hash-table-size", "12"), 2);
	EXPECT_EQ(options.hash_table_size, 12);
	// Flags use no value: "vv" sets verbosity 2 and "q" sets 0 even when a value follows.
	EXPECT_EQ(options_parse("vv", nullptr), 1);
	EXPECT_EQ(options.verbose, 2);
	EXPECT_EQ(options_parse("q", "ignored"), 1);
	EXPECT_EQ(options.verbose, 0);

	// Nothing is applied for these.
	for (auto [name, value] : {std::pair<const char*, const char*>{nullptr, "1"}, {"", "1"}, {"#level", "3"},
	                           {"%level", "3"}, {"unknown", "3"}, {"level", nullptr}, {"level", ""}, {"---", "1"}})
		EXPECT_EQ(options_parse(name, value), 0) << (name ? name : "(null)");
	// None of the refused calls changed the level set to 7 above.
	EXPECT_EQ(options.level, 7);
}

TEST_F(OptionsTest, UnreadableValuesKeepTheOldValueButAreConsumed)
{
	// The value counts as consumed (2) even though it is not applied, so a caller skips it either
	// way.
	EXPECT_EQ(options_parse("level", "abc"), 2);
	// 21, true, 1.0e7 and OPTIONS_TIME_MAX are the values the fixture started from.
	EXPECT_EQ(options.level, 21);
	EXPECT_EQ(options_parse("ponder", "maybe"), 2);
	EXPECT_TRUE(options.ponder);
	EXPECT_EQ(options_parse("speed", "fast"), 2);
	EXPECT_EQ(options.speed, 1.0e7);
	EXPECT_EQ(options_parse("game-time", "soon"), 2);
	EXPECT_EQ(options.time, OPTIONS_TIME_MAX);
}

TEST_F(OptionsTest, KindsAndSideEffects)
{
	// "1:30" is 90 s, or 90000 ms, and "2:00:00" is 7200 s, or 7200000 ms; move-time and t also
	// choose the per-move or per-game clock.
	options_parse("move-time", "1:30");
	EXPECT_EQ(options.time, 90000);
	EXPECT_EQ(options.play_type, PLAY_TIME_PER_MOVE);
	options_parse("t", "2:00:00");
	EXPECT_EQ(options.time, 7200000);
	EXPECT_EQ(options.play_type, PLAY_TIME_PER_GAME);
	// Setting a selectivity switches play to fixed depth.
	options_parse("selectivity", "3");
	EXPECT_EQ(options.play_type, PLAY_FIXED_DEPTH);
	options_parse("nps", "2500000");
	// The rate is stored divided by 1000: 2500000 becomes 2500.
	EXPECT_DOUBLE_EQ(options.nps, 2500.0);
	options_parse("follow-cassio", nullptr);
	// follow-cassio takes no value and clears transgress_cassio.
	EXPECT_FALSE(options.transgress_cassio);
	options_parse("inc-cutnode-sort-depth", "4");
	EXPECT_EQ(options.inc_sort_depth[SORT_CUT], 4);
	options_parse("name", "First");
	options_parse("name", "Second");
	// A second name replaces the first.
	EXPECT_STREQ(options.name, "Second");
	options_parse("auto-quit", "on");
	EXPECT_TRUE(options.auto_quit);
}

TEST_F(OptionsTest, InfoEchoesEveryAppliedOptionFromItselfOn)
{
	const std::string err = capture_stderr([] {
		options_parse("level", "3");
		options_parse("info", nullptr);
		options_parse("level", "4");
		options_parse("unknown", "1");
	});
	// Echoing starts with the "info" line itself; the level set before it and the unknown option
	// after it are not echoed.
	EXPECT_EQ(err, "<set option info >\n<set option level 4>\n");
}

TEST_F(OptionsTest, BoundsAreClampedWithWarnings)
{
	options_parse("l", "70");
	options_parse("hash-table-size", "5");
	options_parse("n", "500");
	options_parse("speed", "1e300");
	options_parse("game-time", "0");
	// The warnings come in a fixed order (hash, tasks, level, time, speed) whatever the order of
	// setting; 1e300 shows as 9223372036854775807, the largest 64-bit value, before it is cut to
	// 10^12.
	const std::string err = capture_stderr([] { options_check_bounds(); });
	// The task count is cut to the processors online, at most 64.
	const int cpus = std::min(64, options_processors_online());
	EXPECT_EQ(err, "\nWARNING: hash-table-size = 5 is out of range. Set to 10\n"
	               "\nWARNING: n-tasks = 500 is out of range. Set to " + std::to_string(cpus) + "\n"
	               "\nWARNING: level = 70 is out of range. Set to 60\n"
	               "\nWARNING: time = 0 is out of range. Set to 1000\n"
	               "\nWARNING: speed = 9223372036854775807 is out of range. Set to 1000000000000\n");
	EXPECT_EQ(options.level, 60);
	EXPECT_EQ(options.n_tasks, cpus);
	EXPECT_EQ(options.time, 1000);
	// Clamping leaves the file names and the engine name at their defaults.
	EXPECT_STREQ(options.eval_file, "data/eval.dat");
	EXPECT_STREQ(options.book_file, "data/book.dat");
	EXPECT_STREQ(options.game_file, "data/game.ggf");
	EXPECT_STREQ(options.name, "Vexo 4.4.6");
}

TEST_F(OptionsTest, InvertedWindowIsSwapped)
{
	options_parse("alpha", "10");
	options_parse("beta", "-10");
	// An inverted window is swapped, with one warning.
	EXPECT_EQ(capture_stderr([] { options_check_bounds(); }), "\nWARNING: alphabeta [10, -10] will be inverted.\n");
	EXPECT_EQ(options.alpha, -10);
	EXPECT_EQ(options.beta, 10);
}

TEST_F(OptionsTest, FileSyntax)
{
	options_read_file(write_file("# comment\n"
	                             "% another\n"
	                             "\n"
	                             "set ponder = off\n"
	                             "level = 12\n"
	                             "set width 100\n"
	                             "   noise    3   trailing words\n"
	                             "unknown-option 5\n"
	                             "vv\n"
	                             "eval-file my/eval.dat").c_str());
	// Comments (# and %), blank lines, a missing "set" or "=", trailing words, an unknown option
	// and a last line without a newline are all passed over; only the known settings change.
	EXPECT_FALSE(options.ponder);
	EXPECT_EQ(options.level, 12);
	EXPECT_EQ(options.width, 100);
	EXPECT_EQ(options.noise, 3);
	EXPECT_EQ(options.verbose, 2);
	EXPECT_STREQ(options.eval_file, "my/eval.dat");
}

TEST_F(OptionsTest, FilesWithGarbageLongLinesAndLoopsAreHarmless)
{
	std::string garbage;
	for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(i * 37 % 256);
	options_read_file(write_file(garbage + "\nlevel " + std::string(1 << 20, '9') + "\nname " + std::string(1 << 20, 'n') + "\n").c_str());
	// A million nines saturates at 2147483647, the largest int; the million-character name is kept
	// whole.
	EXPECT_EQ(options.level, 2147483647);
	EXPECT_EQ(std::string(options.name).size(), 1u << 20);

	// A file that names itself is read a bounded number of times.
	const std::string path = make_temp_directory() + "/loop.ini";
	// The file names itself, yet reading ends after a bounded number of rounds and its "repeat 3"
	// still applies.
	std::ofstream(path) << "o " << path << "\nrepeat 3\n";
	options_read_file(path.c_str());
	EXPECT_EQ(options.repeat, 3);
	// A file that does not exist must return without harm.
	options_read_file("/nonexistent/vexo.ini");
}

TEST_F(OptionsTest, ListingDefaults)
{
	// Bounds are checked first, so the listing shows the clamped values.
	options_check_bounds();
	const std::string out = capture_stdout([] { options_print(stdout); });
	for (const char* line : {"search display options\n\tverbosity: 1\n", "\tsorting depth increment: pv = 0, all = -3, cut = 2\n",
	                         "\tsearch alloted time:365250:00:00:00.000\n", "\tsearch with: fixed depth\n",
	                         "\tsearch speed 10000000 N/s\n", "\tbook allowed: true\n", "\thost: ?\n",
	                         "name: Vexo 4.4.6\n", "\tmode: human/human\n", "\trepeat 0 games (before exiting)\n\n\n"})
		EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST_F(OptionsTest, ListingNeverShowsTheServerPassword)
{
	options_parse("ggs-password", "s3cr3t-word");
	options_parse("ggs-admins", "owner,helper");
	const std::string out = capture_stdout([] { options_print(stdout); });
	EXPECT_EQ(out.find("s3cr3t-word"), std::string::npos);
	// The password is shown as stars; the administrators are listed as given.
	EXPECT_NE(out.find("\tpassword: ********\n"), std::string::npos);
	EXPECT_NE(out.find("\tadministrators: owner,helper\n"), std::string::npos);
}

} // namespace
