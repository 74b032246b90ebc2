// The database commands on small collections, and weval on a WThor file.
#include "engine/control/options.h"
#include "engine/records/base_analyze.h"
#include "engine/records/base_commands.h"
#include "engine/records/game_base.h"
#include "engine/records/game_io.h"
#include "engine/records/weval.h"
#include "engine/records/wthor.h"
#include "engine/search/search.h"
#include "tests/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Two real games (2019).
const char* const GAME_1 = "F5D6C3G5F6F4F3D3E6E3G4E7H6G6F7H3H4F8D7H5H2C8C5C4E2C6C2D2C1B3A4A2H7F1D1G3F2G2A3E1A1B4B5B6A7A5A6B7A8C7B8D8E8G8B2B1H8G7G1H1";
const char* const GAME_2 = "F5F6E6F4E3C5C4E7C6E2G4F3G5D6D7B5G3F7G6C3D3D2B6D8A4B4C7A6A3B3A2F2C2A7C8H6F8E8H5H4D1E1H2C1B2H3H7G7A5B7A8B8B1A1G1F1G2H1H8G8";

// Each test gets a freshly initialised search and its own temporary directory, so the files one
// test writes never reach another.
class BaseCommands : public EngineTest {
protected:
	void SetUp() override
	{
		search_init(&search);
		dir = make_temp_directory();
	}
	void TearDown() override { search_release(&search); }
	// Runs one base command with both its standard and error output swallowed, so tests judge it
	// only by the files it leaves behind.
	void run(const std::string& command)
	{
		capture_stderr([&] { capture_stdout([&] { base_command(&search, command.c_str()); }); });
	}
	// The number of games that base_load reads from the file, its messages silenced; the base is
	// freed before returning.
	int count(const std::string& path)
	{
		GameBase base;
		base_init(&base);
		capture_stderr([&] { base_load(&base, path.c_str()); });
		const int n = base.n_games;
		base_free(&base);
		return n;
	}
	Search search;
	std::string dir;
};

TEST_F(BaseCommands, UniqueKeepsTheFirstAndComparesNamesExactly)
{
	// Four games: the second repeats the first exactly, the third differs from it only by the case
	// of the name "Ann", and the fourth has another second move.
	std::ofstream(dir + "/in.pgn") << "[Black \"ann\"]\n\n1. f5 d6 *\n\n[Black \"ann\"]\n\n1. f5 d6 *\n\n[Black \"Ann\"]\n\n1. f5 d6 *\n\n"
	                               << "[Black \"ann\"]\n\n1. f5 f6 *\n";
	run("unique " + dir + "/in.pgn " + dir + "/out.pgn");
	EXPECT_EQ(count(dir + "/out.pgn"), 3);
	run("convert " + dir + "/out.pgn " + dir + "/out.pgn.txt");
	// One game per line in input order, so the duplicate removed is the second game and the kept
	// copy of F5D6 after the first is Ann's.
	EXPECT_EQ(read_file(dir + "/out.pgn.txt"), "F5D6\nF5D6\nF5F6\n");
}

TEST_F(BaseCommands, ProblemsAndFenAtAGivenDepth)
{
	// Three games, the last only two moves long.
	std::ofstream(dir + "/in.txt") << GAME_1 << "\n" << GAME_2 << "\nF5D6\n";
	run("problem " + dir + "/in.txt 20 " + dir + "/p.obf");
	run("tofen " + dir + "/in.txt 20 " + dir + "/p.fen");
	std::istringstream problems(read_file(dir + "/p.obf")), fens(read_file(dir + "/p.fen"));
	int n = 0;
	for (std::string p, f; std::getline(problems, p) && std::getline(fens, f); ++n) {
		Board a, b;
		// 20 empties means 40 moves played, an even count, so black, who moves first, is to move
		// again if nobody passed.
		ASSERT_EQ(board_set(&a, p.c_str()), BLACK) << "20 empties: black to move by parity";
		ASSERT_EQ(game_fen_read(f.c_str(), &b), BLACK) << f;
		EXPECT_TRUE(board_equal(&a, &b));
		EXPECT_EQ(board_count_empties(&a), 20);
	}
	EXPECT_EQ(n, 2) << "the short game never reaches 20 empties";
}

TEST_F(BaseCommands, CompareCountsDistinctAndCommonPositions)
{
	std::ofstream(dir + "/a.txt") << "F5D6C3\n";
	// e6 f4 e3 is f5 d6 c5 reflected in the diagonal: b holds 3 positions,
	// two of them (f5, f5 d6) also in a.
	std::ofstream(dir + "/b.txt") << "E6F4E3\nF5D6C5\n";
	const std::string out = capture_stdout([&] { base_command(&search, ("compare " + dir + "/a.txt " + dir + "/b.txt").c_str()); });
	// Of the three positions in each file, only the last differs: f5 d6 c3 in a, f5 d6 c5 in b.
	EXPECT_EQ(out, dir + "/a.txt : 3 positions - 1 original positions\n" + dir + "/b.txt : 3 positions - 1 original positions\n2 common positions\n");
}

TEST_F(BaseCommands, CheckFindsAndCorrectMendsEndgameMistakes)
{
	// The first game drops discs in its last 14 moves.
	std::ofstream(dir + "/g.txt") << GAME_1 << "\n";
	GameBase base;
	base_init(&base);
	ASSERT_TRUE(base_load(&base, (dir + "/g.txt").c_str()));
	Game g = base.game[0];
	// With false the call only counts the errors in the last 14 moves; with true it also rewrites
	// the game, as the next call's zero shows.
	EXPECT_GT(game_analyze(&g, &search, 14, false), 0);
	EXPECT_GT(game_analyze(&g, &search, 14, true), 0);
	EXPECT_EQ(game_analyze(&g, &search, 14, false), 0) << "a corrected game has no error left";
	EXPECT_NE(game_score(&g), -127) << "and is finished";
	EXPECT_NE(std::memcmp(g.move, base.game[0].move, 60), 0);
	// 46 is 60 minus the 14 analysed moves, one byte per move.
	EXPECT_EQ(std::memcmp(g.move, base.game[0].move, 46), 0) << "the moves before the last 14 stay";
	base_free(&base);
	run("correct " + dir + "/g.txt 14");
	EXPECT_EQ(count(dir + "/g.txt"), 1) << "the file is replaced, not appended to";
	// The first 92 characters are those 46 moves written as two letters each.
	EXPECT_EQ(read_file(dir + "/g.txt").substr(0, 92), std::string(GAME_1).substr(0, 92));
}

TEST_F(BaseCommands, CompletePlaysUnfinishedGamesToTheirEnd)
{
	// 80 characters keep 40 moves of the first game, leaving it unfinished.
	std::ofstream(dir + "/g.txt") << std::string(GAME_1).substr(0, 80) << "\n" << GAME_2 << "\n";
	run("complete " + dir + "/g.txt");
	GameBase base;
	base_init(&base);
	ASSERT_TRUE(base_load(&base, (dir + "/g.txt").c_str()));
	ASSERT_EQ(base.n_games, 2);
	// game_score gives -127 for a game that has not reached its end.
	for (int i = 0; i < 2; ++i) EXPECT_NE(game_score(&base.game[i]), -127) << "finished";
	base_free(&base);
}

TEST_F(BaseCommands, UnknownCommandWarns)
{
	EXPECT_EQ(capture_stderr([&] { base_command(&search, "frobnicate a b"); }), "\nWARNING: Unknown base command: \"base frobnicate a b\"\n");
}

TEST_F(BaseCommands, WevalTableStatisticsAndPicture)
{
	// A WThor file of two games whose theoretical scores are their results.
	std::ofstream(dir + "/g.txt") << GAME_1 << "\n" << GAME_2 << "\n";
	run("convert " + dir + "/g.txt " + dir + "/g.wtb");
	const std::string cwd = std::filesystem::current_path();
	// weval writes weval.ppm into the working directory, so the test moves into its own directory
	// and moves back before checking.
	std::filesystem::current_path(dir);
	std::string out;
	capture_stderr([&] { out = capture_stdout([&] { weval(&search, "g.wtb"); }); });
	std::filesystem::current_path(cwd);
	EXPECT_EQ(out.rfind("; -64; -62;", 0), 0u) << out.substr(0, 100);
	EXPECT_NE(out.find("statistics summary\nn  = 2\n"), std::string::npos) << out;
	const std::string ppm = read_file(dir + "/weval.ppm");
	EXPECT_EQ(ppm.rfind("P3\n516 520\n255\n", 0), 0u);
	// Three header lines followed by one line per pixel row, 520 rows as the header's height says.
	EXPECT_EQ(std::count(ppm.begin(), ppm.end(), '\n'), 3 + 520);
}

} // namespace
