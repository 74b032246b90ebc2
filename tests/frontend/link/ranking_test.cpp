// The ranking report lands in the user's data folder, once per loss.
#include "frontend/link/ranking.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace mivaro;

namespace {

TEST(MivaroLinkRanking, LossIsReportedOnceThenTheResult)
{
	// The folder name carries the process id so that test runs in parallel do not share a ranking
	// file, and ranking_file() follows XDG_DATA_HOME.
	const std::string folder = ::testing::TempDir() + "mivaro_ranking_" + std::to_string(getpid());
	setenv("XDG_DATA_HOME", folder.c_str(), 1);
	EXPECT_EQ(ranking_file(), folder + "/mivaro/ranking.txt");
	Game game;
	new_game(game, 0);
	MRec first;
	// The game holds the one move f5, which the loss line writes as "t=f5".
	first.line[0] = square_of(5, 6);
	ASSERT_TRUE(perf_and_rec_move(game, first, square_of(5, 6)));
	Ranking ranking{true, 1};
	MRec solved;
	solved.depth = DEPTH_EXACT;
	solved.score = -4;
	MRec searched = solved;
	searched.depth = 20;
	// A depth of 20 is a search, not a solve: nothing is written and ranked_game stays at 1.
	report_engine_loss(ranking, game, searched); // not a solve: nothing yet
	EXPECT_EQ(ranking.ranked_game, 1);
	report_engine_loss(ranking, game, solved);
	// The second identical solved report writes nothing more, so the file holds one loss line.
	report_engine_loss(ranking, game, solved);
	EXPECT_EQ(ranking.ranked_game, 2);
	// The result line "s=10" follows the loss line, and no line comes after it.
	report_final(ranking, 10);
	std::ifstream in(ranking_file());
	std::string loss, result, extra;
	std::getline(in, loss);
	std::getline(in, result);
	EXPECT_EQ(loss, "s=-4&t=f5");
	EXPECT_EQ(result, "s=10");
	EXPECT_FALSE(std::getline(in, extra));
	unsetenv("XDG_DATA_HOME");
	std::filesystem::remove_all(folder);
}

} // namespace
