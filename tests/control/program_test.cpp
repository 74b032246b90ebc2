// The programs as a user runs them: command line, options file, help text,
// warnings, exit status, and both builds agreeing.
#include "tests/test_support.h"

#include <fstream>
#include <regex>

namespace {

const std::string PROGRAM = VEXO_PROGRAM;
const std::string WEIGHTS = VEXO_DATA_DIR "/eval.dat";

std::vector<std::string> both_programs()
{
	// VEXO_PROGRAMS holds the two builds' paths joined by one colon.
	const std::string all = VEXO_PROGRAMS;
	const auto colon = all.find(':');
	return {all.substr(0, colon), all.substr(colon + 1)};
}

// Times and speeds differ from run to run; everything else must not.
std::string without_timings(const std::string& table)
{
	// Matches a time such as " 0:01.234, ", the speed after it and one more character, so each row
	// keeps only its counts.
	static const std::regex timing(R"( +\d+:\d\d\.\d\d\d, +-?[0-9.]+ .)");
	return std::regex_replace(table, timing, "<time>");
}

TEST(Program, HelpTextAndExitStatus)
{
	// Each of these asks for help or cannot be read; each must print the usage on standard error,
	// nothing on standard output, and exit with 0.
	for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
	         {"-help"}, {"?"}, {"--level"}, {"-solve"}, {"-count"}, {"nonsense"}, {"-bench"}}) {
		const ProgramResult r = run_program(PROGRAM, args);
		EXPECT_EQ(r.status, 0) << args[0];
		EXPECT_EQ(r.out, "") << args[0];
		EXPECT_EQ(r.err.rfind("Usage: vexo <protocol> <options>\nUser Interface Protocols:\n -vexo     Vexo's user interface (default)\n", 0), 0u)
		    << args[0];
		EXPECT_NE(r.err.find("  -ui-log-file <file>           file to store input/output to the (U)ser (I)nterface.\n"), std::string::npos);
	}
}

TEST(Program, VersionBannerThenCount)
{
	const ProgramResult r = run_program(PROGRAM, {"-v", "-count", "positions", "3", "-eval-file", WEIGHTS});
	EXPECT_EQ(r.status, 0);
	// The banner carries the build's date and time, so only its shape is checked, down to the
	// blank line that ends it.
	EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(^Vexo version 4\.4\.6 \w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d for Linux\n.+\n\n$)")))
	    << r.err;
	EXPECT_NE(r.out.find("   5,            1,            2, "), std::string::npos) << r.out;
}

TEST(Program, RangeAndInversionWarnings)
{
	const ProgramResult r = run_program(PROGRAM, {"-l", "70", "-alpha", "10", "-beta", "-10", "-count", "games", "1", "-eval-file", WEIGHTS});
	EXPECT_EQ(r.status, 0);
	// The level warning comes before the window warning, as in options_check_bounds.
	EXPECT_EQ(r.err, "\nWARNING: level = 70 is out of range. Set to 60\n\nWARNING: alphabeta [10, -10] will be inverted.\n");
}

TEST(Program, OptionsFileInWorkingDirectoryComesBeforeTheCommandLine)
{
	const std::string dir = make_temp_directory();
	// vexo.ini in the working directory is read first: its level 70 is replaced by -level 65 from
	// the command line, so only 65 is warned about, while its hash size of 3 is warned about as
	// read.
	std::ofstream(dir + "/vexo.ini") << "set level = 70\nhash-table-size 3\n";
	const ProgramResult r = run_program(PROGRAM, {"-level", "65", "-count", "games", "1", "-eval-file", WEIGHTS}, dir);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "\nWARNING: hash-table-size = 3 is out of range. Set to 10\n\nWARNING: level = 65 is out of range. Set to 60\n");
}

TEST(Program, CountTablesAreTheSameInBothBuilds)
{
	const std::vector<std::vector<std::string>> requests = {
	    {"-count", "games", "10", "-h", "16", "-eval-file", WEIGHTS},
	    {"-count", "games", "9", "6x6", "-h", "16", "-eval-file", WEIGHTS},
	    {"-count", "positions", "6", "-h", "16", "-eval-file", WEIGHTS},
	    {"-count", "shapes", "6", "6x6", "-h", "16", "-eval-file", WEIGHTS},
	};
	for (const auto& args : requests) {
		std::string first;
		for (const std::string& program : both_programs()) {
			const ProgramResult r = run_program(program, args);
			EXPECT_EQ(r.status, 0);
			EXPECT_EQ(r.err, "");
			// The first build's table is the reference; the second must match it once the timings
			// are masked.
			if (first.empty()) first = without_timings(r.out);
			else EXPECT_EQ(without_timings(r.out), first) << args[1];
		}
	}
}

TEST(Program, CountGamesTable)
{
	// The command word also works without a dash.
	const ProgramResult r = run_program(PROGRAM, {"count", "games", "9", "-h", "16", "-eval-file", WEIGHTS});
	EXPECT_EQ(r.status, 0);
	const std::string rows = without_timings(r.out);
	EXPECT_NE(rows.find("\n  ply           moves        passes          wins         draws        losses    mobility        time   speed\n" +
	                    std::string(114, '-') + "\n"),
	          std::string::npos);
	// Ply 1 counts the four opening moves.
	EXPECT_NE(rows.find("   1,               4,            0,            0,            0,            0,    4 -  4,<time>moves/s,  (h_tries = 0, h_hits = 0)\n"),
	          std::string::npos)
	    << rows;
	EXPECT_NE(rows.find("   9,         3005288,           24,            0,            0,            0,    0 - 15,<time>"), std::string::npos);
	EXPECT_NE(rows.find("Total      3460509\n" + std::string(114, '-') + "\n"), std::string::npos);
}

TEST(Program, UnknownCountKindDoesNothing)
{
	const ProgramResult r = run_program(PROGRAM, {"-count", "bananas", "5", "-eval-file", WEIGHTS});
	EXPECT_EQ(r.status, 0);
	// An unknown kind of count prints nothing and still exits with 0.
	EXPECT_EQ(r.out, "");
}

} // namespace

namespace {

TEST(Program, SolvesAProblemFile)
{
	const ProgramResult r = run_program(PROGRAM, {"-solve", VEXO_TEST_DATA "/ffo40.obf", "-l", "60", "-n", "1", "-eval-file", WEIGHTS});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find(" # | depth|score|       time   |  nodes (N)  |   N/s    | principal variation\n"), std::string::npos) << r.out;
	// Problem 1 is solved at depth 20 with a score of +38.
	EXPECT_NE(r.out.find("  1|   20   +38 "), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("1 positions; 0 erroneous move; 0 erroneous score; mean absolute score error = 0.000; "
	                     "mean absolute move error = 0.000\n"),
	          std::string::npos)
	    << r.out;
	// A problem file that cannot be opened ends with status 1 and a message naming the file.
	const ProgramResult missing = run_program(PROGRAM, {"-solve", "nowhere.obf", "-eval-file", WEIGHTS});
	EXPECT_EQ(missing.status, 1);
	EXPECT_NE(missing.err.find("obf_test: cannot open Othello Position Description's file nowhere.obf\n"), std::string::npos);
}

TEST(Program, BenchWithNoProblemReportsNothingSolved)
{
	const ProgramResult r = run_program(PROGRAM, {"-bench", "1", "-q", "-eval-file", WEIGHTS});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("1 positions solved: "), std::string::npos) << r.out;
}

} // namespace

namespace {

// Real games solved at 12 empty squares against the file's scores: every
// disagreement is reported with the game and counted; an impossible score
// is reported and skipped.
TEST(Program, WThorTestCountsDisagreements)
{
	const std::string dir = make_temp_directory();
	std::ifstream in(VEXO_TEST_DATA "/../fuzz/corpus/fuzz_wthor_file/small_year.wtb", std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The file is a 16-byte header followed by 12 games of 68 bytes each.
	ASSERT_EQ(bytes.size(), 16u + 12 * 68);
	// Byte 14 of the header is set to 12, the number of empties at which the file's scores are
	// theoretical.
	bytes[14] = 12;       // theoretical depth
	// Twice 120 less 64 is 176 discs, more than the board holds, so game 0 must be reported as
	// impossible and skipped.
	bytes[16 + 7] = 120;  // game 0: 2 x 120 - 64 discs is impossible
	std::ofstream(dir + "/games.wtb", std::ios::binary) << bytes;
	const ProgramResult r = run_program(PROGRAM, {"-wtest", dir + "/games.wtb", "-n", "1", "-q", "-eval-file", WEIGHTS});
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("Impossible theoric score:\nGame #0: "), std::string::npos) << r.err;
	const std::regex wrong(R"(Wrong theoric score: [-+]\d+ \(Wthor\) instead of [-+]\d+ \(Vexo\)\nGame #\d+: )");
	// Each disagreement is one matched report; their number must equal the error count in the
	// summary.
	const auto n_wrong = std::distance(std::sregex_iterator(r.err.begin(), r.err.end(), wrong), std::sregex_iterator());
	char last[64];
	// %2d pads the count to the summary's two-character field.
	std::snprintf(last, sizeof last, "game:   12, error: %2d ; ", static_cast<int>(n_wrong));
	EXPECT_NE(r.out.find(last), std::string::npos) << r.out;
}

} // namespace
