// The weight-training pipeline on a small slice of the real games: it must
// give a weight file the engine loads, whose held-out error is far below
// that of weights that know nothing, and which wins a short match.
#include "engine/eval/eval.h"
#include "tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

const std::string LEARN = VEXO_LEARN;

double band_error(const std::string& out)
{
	std::smatch m;
	static const std::regex band(R"(20-24 empties: ([0-9.]+) discs)");
	return std::regex_search(out, m, band) ? std::stod(m[1]) : 1e9;
}

TEST(Learn, ExtractFitTestAndMatch)
{
	const std::string wthor = std::string(VEXO_SHARED_DATA) + "/wthor";
	if (!std::filesystem::exists(wthor + "/WTH_2018.wtb")) GTEST_SKIP() << "no shared WThor data";
	const std::string dir = make_temp_directory();
	const ProgramResult train = run_program(LEARN, {"extract", dir + "/train.bin", wthor + "/WTH_2017.wtb", wthor + "/WTH_2018.wtb"});
	ASSERT_EQ(train.status, 0) << train.err;
	EXPECT_NE(train.out.find("distinct positions"), std::string::npos) << train.out;
	ASSERT_EQ(run_program(LEARN, {"extract", dir + "/test.bin", wthor + "/WTH_2019.wtb"}).status, 0);
	const ProgramResult fit = run_program(LEARN, {"fit", dir + "/eval.dat", "20", dir + "/train.bin"});
	ASSERT_EQ(fit.status, 0) << fit.err;
	EXPECT_EQ(std::filesystem::file_size(dir + "/eval.dat"), 13952436u);
	EvalWeightTable* table = nullptr;
	std::uint32_t version[3];
	ASSERT_EQ(eval_load((dir + "/eval.dat").c_str(), &table, version), EVAL_LOADED);
	std::free(table);

	ASSERT_EQ(run_program(VEXO_EVALFILE, {"table", "/dev/null", dir + "/zero.dat"}).status, 0);
	const double trained = band_error(run_program(LEARN, {"test", dir + "/eval.dat", dir + "/test.bin"}).out);
	const double zero = band_error(run_program(LEARN, {"test", dir + "/zero.dat", dir + "/test.bin"}).out);
	EXPECT_LT(trained, 0.75 * zero) << trained << " vs " << zero;
	// The held-out measure leaves out what the fit saw: the openings the
	// two years share, and everything when the test set is the training set.
	std::smatch m;
	const std::regex left_out(R"((\d+) of (\d+) positions left out)");
	const ProgramResult unseen = run_program(LEARN, {"test", dir + "/eval.dat", dir + "/test.bin", "--seen", dir + "/train.bin"});
	ASSERT_TRUE(std::regex_search(unseen.out, m, left_out)) << unseen.out;
	EXPECT_GT(std::stoul(m[1]), 0u);
	EXPECT_LT(std::stoul(m[1]), std::stoul(m[2]) / 10);
	const ProgramResult none = run_program(LEARN, {"test", dir + "/eval.dat", dir + "/test.bin", "4", "--seen", dir + "/test.bin"});
	ASSERT_TRUE(std::regex_search(none.out, m, left_out)) << none.out;
	EXPECT_EQ(m[1], m[2]);
	EXPECT_NE(none.out.find("(0 positions)"), std::string::npos) << none.out;
	EXPECT_EQ(run_program(LEARN, {"test", dir + "/eval.dat", dir + "/test.bin", "--seen", dir + "/missing.bin"}).status, 1);

	const ProgramResult match = run_program(LEARN, {"match", dir + "/eval.dat", dir + "/zero.dat", "2", "10"});
	ASSERT_TRUE(std::regex_search(match.out, m, std::regex(R"(20 games, \+(\d+) -(\d+) =(\d+))"))) << match.out;
	EXPECT_GT(std::stoi(m[1]), std::stoi(m[2])) << match.out;
	// 2 and 3 moves give 17 starts up to symmetry; 3 more come from 4 moves.
	const ProgramResult range = run_program(LEARN, {"match", dir + "/eval.dat", dir + "/zero.dat", "1", "20", "--plies", "2-3"});
	EXPECT_NE(range.out.find(" 40 games,"), std::string::npos) << range.out;
}

// Shards split the work, a stopped run resumes, and the exact scores (and
// the search scores further from the end) replace the labels.
TEST(Learn, ExactLabelsInResumableShards)
{
	const std::string wthor = std::string(VEXO_SHARED_DATA) + "/wthor";
	if (!std::filesystem::exists(wthor + "/WTH_2020.wtb")) GTEST_SKIP() << "no shared WThor data";
	const std::string dir = make_temp_directory(), weights = VEXO_DATA_DIR "/eval.dat";
	ASSERT_EQ(run_program(LEARN, {"extract", dir + "/p.bin", wthor + "/WTH_2020.wtb"}).status, 0);
	// A run to 6 empties, then one to 8 that only solves what is new.
	ASSERT_EQ(run_program(LEARN, {"label", weights, dir + "/p.bin", dir + "/s0.bin", "6", "--shard", "0/2"}).status, 0);
	const auto six = std::filesystem::file_size(dir + "/s0.bin") / 24;
	const ProgramResult a = run_program(LEARN, {"label", weights, dir + "/p.bin", dir + "/s0.bin", "8", "--shard", "0/2"});
	EXPECT_NE(a.out.find(" (" + std::to_string(six).append(" scored earlier)")), std::string::npos) << a.out;
	const ProgramResult b = run_program(LEARN, {"label", weights, dir + "/p.bin", dir + "/s1.bin", "8", "--shard", "1/2"});
	ASSERT_EQ(a.status, 0) << a.err;
	ASSERT_EQ(b.status, 0) << b.err;
	// A run stopped in the middle of a record resumes without loss.
	const auto size = std::filesystem::file_size(dir + "/s1.bin");
	std::filesystem::resize_file(dir + "/s1.bin", size - 24 - 10);
	const ProgramResult again = run_program(LEARN, {"label", weights, dir + "/p.bin", dir + "/s1.bin", "8", "--shard", "1/2"});
	EXPECT_NE(again.out.find("scored earlier"), std::string::npos) << again.out;
	EXPECT_EQ(std::filesystem::file_size(dir + "/s1.bin"), size);
	const ProgramResult merged = run_program(LEARN, {"merge", dir + "/p.bin", dir + "/m.bin", "8", dir + "/s0.bin", dir + "/s1.bin"});
	ASSERT_EQ(merged.status, 0) << merged.err;
	std::smatch m;
	ASSERT_TRUE(std::regex_search(merged.out, m, std::regex(R"((\d+) of (\d+) labels replaced)"))) << merged.out;
	EXPECT_EQ(std::stoul(m[1]), (std::filesystem::file_size(dir + "/s0.bin") + size) / 24);
	// Merged up to 6 empties, the run to 8 counts as the run to 6.
	const ProgramResult capped = run_program(LEARN, {"merge", dir + "/p.bin", dir + "/m6.bin", "6", dir + "/s0.bin"});
	EXPECT_NE(capped.out.find(": " + std::to_string(six).append(" of ")), std::string::npos) << capped.out;
	// Malformed shards and counts, such as the solved files where the count belongs.
	EXPECT_EQ(run_program(LEARN, {"label", weights, dir + "/p.bin", dir + "/s.bin", "8", "--shard", "2/2"}).status, 2);
	EXPECT_EQ(run_program(LEARN, {"merge", dir + "/p.bin", dir + "/m.bin", dir + "/s0.bin", dir + "/s1.bin"}).status, 2);

	// Search scores for the positions the exact ones do not reach: merged
	// after them, they replace labels of their own positions only.
	const ProgramResult boot = run_program(LEARN, {"bootstrap", weights, dir + "/p.bin", dir + "/b.bin", "2", "9", "40", "--shard", "0/8"});
	ASSERT_EQ(boot.status, 0) << boot.err;
	ASSERT_TRUE(std::regex_search(boot.out, m, std::regex(R"((\d+) positions with 9 to 40 empties scored at level 2)"))) << boot.out;
	const auto n_boot = std::stoul(m[1]);
	EXPECT_GT(n_boot, 0u);
	EXPECT_EQ(std::filesystem::file_size(dir + "/b.bin"), n_boot * 24);
	const ProgramResult both = run_program(LEARN, {"merge", dir + "/p.bin", dir + "/mb.bin", "60", dir + "/s0.bin", dir + "/b.bin"});
	EXPECT_NE(both.out.find(": " + std::to_string(std::filesystem::file_size(dir + "/s0.bin") / 24 + n_boot).append(" of ")), std::string::npos) << both.out;
	const std::vector<std::vector<std::string>> malformed = {{"0", "9", "40"}, {"60", "9", "40"}, {"x", "9", "40"}, {"2", "40", "9"},
	                                                         {"2", "9", "61"}, {"2", dir + "/s0.bin", "40"}, {"2", "9"},
	                                                         {"2", "9", "40", "--batch", "0"}, {"2", "9", "40", "--batch", "8x"}};
	for (const auto& args : malformed) {
		std::vector<std::string> command = {"bootstrap", weights, dir + "/p.bin", dir + "/b.bin"};
		command.insert(command.end(), args.begin(), args.end());
		EXPECT_EQ(run_program(LEARN, command).status, 2) << args[0] << " " << args[1];
	}
}

// The table of spreads without the line of its running time.
std::string probcut_table(const std::string& out)
{
	return out.substr(0, out.find(" positions, depths to"));
}

// Probcut's error model measured on real positions: the same spreads
// whichever thread searches which position, a fit no worse than the model
// in use, and constants that a match (here on the clock) takes back as
// printed.
TEST(Learn, ProbcutModelMeasuredAndFitted)
{
	const std::string wthor = std::string(VEXO_SHARED_DATA) + "/wthor";
	if (!std::filesystem::exists(wthor + "/WTH_2020.wtb")) GTEST_SKIP() << "no shared WThor data";
	const std::string dir = make_temp_directory(), weights = VEXO_DATA_DIR "/eval.dat";
	ASSERT_EQ(run_program(LEARN, {"extract", dir + "/p.bin", wthor + "/WTH_2020.wtb"}).status, 0);
	const ProgramResult a = run_program(LEARN, {"probcut", weights, dir + "/p.bin", "12", "5", "12"});
	ASSERT_EQ(a.status, 0) << a.err;
	const ProgramResult b = run_program(LEARN, {"probcut", weights, dir + "/p.bin", "12", "5", "12"});
	EXPECT_EQ(probcut_table(a.out), probcut_table(b.out));
	// Depth 4 is verified at depth 2 and by the evaluation, 12 positions at
	// each count of empties; those of 10 to 12 empties are solved.
	EXPECT_TRUE(std::regex_search(a.out, std::regex(R"(\n20-29 +4 +2 +120 )"))) << a.out;
	EXPECT_TRUE(std::regex_search(a.out, std::regex(R"(\n10-19 +exact +0 +36 )"))) << a.out;
	std::smatch m;
	ASSERT_TRUE(std::regex_search(a.out, m, std::regex(R"(in use ([0-9.]+) discs, of the fitted one ([0-9.]+) discs)"))) << a.out;
	EXPECT_LE(std::stod(m[2]), std::stod(m[1]));
	ASSERT_TRUE(std::regex_search(a.out, m, std::regex(R"(fitted: .* as --probcut-a: (\S+))"))) << a.out;
	const ProgramResult match = run_program(LEARN, {"match", weights, weights, "60", "2", "--probcut-a", m[1], "--move-time", "20"});
	ASSERT_EQ(match.status, 0) << match.err;
	EXPECT_NE(match.out.find(" 4 games,"), std::string::npos) << match.out;
	EXPECT_NE(match.out.find("searching "), std::string::npos) << match.out;

	for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"0"}, {"5x"}, {"5", "3"}, {"5", "8x"}, {"5", "8", "x"}}) {
		std::vector<std::string> command = {"probcut", weights, dir + "/p.bin"};
		command.insert(command.end(), args.begin(), args.end());
		EXPECT_EQ(run_program(LEARN, command).status, 1) << args[0];
	}
	EXPECT_EQ(run_program(LEARN, {"probcut", weights, dir + "/missing.bin"}).status, 1);
	EXPECT_EQ(run_program(LEARN, {"match", weights, weights, "2", "2", "--probcut-a", "1,2,3"}).status, 1);
	EXPECT_EQ(run_program(LEARN, {"match", weights, weights, "2", "2", "--move-time", "0"}).status, 1);
}

std::string games_of(const std::string& wtb)
{
	const std::string bytes = read_file(wtb);
	return bytes.size() > 16 ? bytes.substr(16) : ""; // past the header and its date
}

// Self-play games are legal, finished exactly (the engine's solver agrees
// with every stored theoretical score), resumable, and the same whichever
// shard or run plays them; a run asked for fewer games trims the file.
TEST(Learn, SelfPlayGames)
{
	const std::string dir = make_temp_directory(), weights = VEXO_DATA_DIR "/eval.dat";
	const auto play = [&](const std::string& file, const char* games, const char* shard) {
		const ProgramResult r = run_program(LEARN, {"selfplay", weights, dir + "/" + file, games, "2", "--shard", shard});
		EXPECT_EQ(r.status, 0) << r.err;
		return r.out;
	};
	play("all.wtb", "3", "0/1");
	play("a.wtb", "2", "0/2"); // game 0
	EXPECT_NE(play("a.wtb", "4", "0/2").find("1 played earlier"), std::string::npos); // adds game 2
	play("b.wtb", "3", "1/2");                                                         // game 1
	const std::string all = games_of(dir + "/all.wtb"), a = games_of(dir + "/a.wtb"), b = games_of(dir + "/b.wtb");
	ASSERT_EQ(all.size(), 3u * 68);
	EXPECT_EQ(a.size(), 2u * 68);
	EXPECT_EQ(all.substr(0, 68) + all.substr(136), a);
	EXPECT_EQ(all.substr(68, 68), b);
	play("a.wtb", "2", "0/2"); // asked for fewer: keeps game 0 only
	EXPECT_EQ(games_of(dir + "/a.wtb"), all.substr(0, 68));

	const ProgramResult extract = run_program(LEARN, {"extract", dir + "/p.bin", dir + "/all.wtb"});
	EXPECT_NE(extract.out.find("3 games (0 cut short by an illegal move)"), std::string::npos) << extract.out;
	// Only the late positions: what is left out and what is kept make the whole.
	const ProgramResult late = run_program(LEARN, {"extract", dir + "/late.bin", dir + "/all.wtb", "--max-empties", "40"});
	std::smatch all_n, late_n;
	ASSERT_TRUE(std::regex_search(extract.out, all_n, std::regex(R"((\d+) distinct positions;)"))) << extract.out;
	ASSERT_TRUE(std::regex_search(late.out, late_n, std::regex(R"((\d+) distinct positions \((\d+) with more than 40 empty squares left out\))")))
	    << late.out;
	EXPECT_EQ(std::stoul(late_n[1]) + std::stoul(late_n[2]), std::stoul(all_n[1]));
	EXPECT_EQ(std::filesystem::file_size(dir + "/late.bin"), 24 * std::stoul(late_n[1]));
	EXPECT_EQ(run_program(LEARN, {"extract", dir + "/late.bin", dir + "/all.wtb", "--max-empties", "all"}).status, 2);
	const ProgramResult wtest = run_program(VEXO_PROGRAM, {"-wtest", dir + "/all.wtb", "-n", "1", "-eval-file", weights});
	EXPECT_EQ(wtest.status, 0) << wtest.err;
	EXPECT_EQ(wtest.err.find("WARNING"), std::string::npos) << wtest.err;
	EXPECT_EQ(run_program(LEARN, {"selfplay", weights, dir + "/none.wtb", "0"}).status, 2);
}

// A deeper search for the opening moves only: the same level, or a deeper
// one that never applies (no board has more than 60 empties), changes
// nothing (each start played with both colours); a deeper one wins.
TEST(Learn, MatchWithADeeperOpening)
{
	const std::string weights = VEXO_DATA_DIR "/eval.dat";
	const auto match = [&](const char* opening) {
		const ProgramResult r = run_program(LEARN, {"match", weights, weights, "1", "10", "--opening-a", opening});
		EXPECT_EQ(r.status, 0) << opening << r.err;
		std::smatch m;
		return std::regex_search(r.out, m, std::regex(R"(20 games, \+(\d+) -(\d+) =(\d+))")) ? std::stoi(m[1]) - std::stoi(m[2]) : -99;
	};
	EXPECT_EQ(match("1,30"), 0);
	EXPECT_EQ(match("6,60"), 0);
	EXPECT_GT(match("6,30"), 4);
	for (const char* bad : {"6", "6,61", "0,30", "6,30x"})
		EXPECT_EQ(run_program(LEARN, {"match", weights, weights, "1", "2", "--opening-a", bad}).status, 1) << bad;
}

// Balanced starts are written as lines of moves that the match plays from,
// each with both colours; a line that is not a legal game is refused by
// file and line.
TEST(Learn, BalancedOpeningsAsMatchStarts)
{
	const std::string weights = VEXO_DATA_DIR "/eval.dat";
	const std::string dir = make_temp_directory();
	const std::string file = dir + "/openings.txt";
	const ProgramResult made = run_program(LEARN, {"balanced", weights, "5", "6", "4", "2", file});
	ASSERT_EQ(made.status, 0) << made.err;
	EXPECT_NE(made.out.find("5 openings of 6 moves within 2 discs at depth 4"), std::string::npos) << made.out;
	const std::string lines = read_file(file);
	EXPECT_TRUE(std::regex_match(lines, std::regex(R"((([A-H][1-8]){6}\n){5})"))) << lines;
	const ProgramResult match = run_program(LEARN, {"match", weights, weights, "1", "--starts", file});
	EXPECT_NE(match.out.find(" 10 games,"), std::string::npos) << match.out << match.err;

	std::ofstream(file) << "f5 d6 c3 \nf5d6e3\n";
	const ProgramResult bad = run_program(LEARN, {"match", weights, weights, "1", "--starts", file});
	EXPECT_EQ(bad.status, 1);
	EXPECT_EQ(bad.err, "vexo-learn: " + file + ":2: not a line of legal moves\n");
	EXPECT_EQ(run_program(LEARN, {"balanced", weights, "5", "6", "31", "2", file}).status, 1);
	// The start alone is the only opening of no move: one line, and no hang.
	const ProgramResult none = run_program(LEARN, {"balanced", weights, "3", "0", "2", "64", file});
	EXPECT_NE(none.out.find("1 openings of 0 moves"), std::string::npos) << none.out << none.err;
}

TEST(Learn, UsageAndMissingFiles)
{
	EXPECT_EQ(run_program(LEARN, {}).status, 2);
	const ProgramResult r = run_program(LEARN, {"fit", "/tmp/x.dat", "20", "/nonexistent/train.bin"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "vexo-learn: cannot read /nonexistent/train.bin\n");
}

} // namespace
