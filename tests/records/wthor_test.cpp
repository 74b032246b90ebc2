/*
 * Round-trips othello games through the WThor record format and checks how load failures are
 * reported. game_from_moves builds a Game by replaying a move string, and wthor_from_game turns it
 * into a record. wthor_save and wthor_load then carry the record through a file, and
 * wthor_to_game, wthor_replay and wthor_print_game read it back. Other tests feed truncated files
 * and bad move bytes. The last two tests run over shared real databases and skip themselves when
 * that directory is absent.
 */
#include "engine/board/move.h"
#include "engine/records/wthor.h"
#include "tests/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

const std::string SHARED = VEXO_SHARED_DATA "/wthor";

// Reads the move string two characters per ply until its terminating NUL. Each move is applied to
// a running board, so an illegal move fails the test at once instead of producing a broken game.
Game game_from_moves(const char* moves)
{
	Game g;
	game_init(&g);
	Board b = g.initial_board;
	for (int ply = 0; moves[2 * ply]; ++ply) {
		const int x = string_to_coordinate(moves + 2 * ply);
		EXPECT_TRUE(board_apply_game_move(&b, x));
		game_set_move(&g, ply, x);
	}
	return g;
}

TEST(Game, ScoreAndCheck)
{
	Game g;
	game_init(&g);
	EXPECT_TRUE(game_check(&g));
	// -127 is the value the score takes when the game is not over.
	EXPECT_EQ(game_score(&g), -127) << "not finished";
	// A shortest game: black wipes white out after 9 moves; the empty
	// squares go to the winner.
	g = game_from_moves("d3c3b3d2e1d6d7e3f4");
	EXPECT_EQ(game_score(&g), 64);
	// Overwriting the fourth move breaks the replay from that ply on, so the whole game no longer
	// checks and its score falls back to -127.
	g.move[3] = 0; // a1: illegal
	EXPECT_FALSE(game_check(&g));
	EXPECT_EQ(game_score(&g), -127);
}

TEST(WThor, SavedGamesLoadBackWithTheirPlayers)
{
	const std::string dir = make_temp_directory();
	WThorBase base;
	wthor_init(&base);
	// stderr is captured only to keep the expected complaint out of the test output.
	capture_stderr([&] { EXPECT_FALSE(wthor_load(&base, (dir + "/none.wtb").c_str())); });
	EXPECT_EQ(base.n_players, 1) << "a missing players' file starts with \"?\"";
	Game games[2] = {game_from_moves("d3c3b3d2e1d6d7e3f4"), game_from_moves("f5d6c3d3c4f4f6f3e6e7")};
	std::strcpy(games[0].name[0], "Alice");
	std::strcpy(games[0].name[1], "A very long player name indeed");
	// The test gives base this block and does not free it itself, leaving that to the wthor_free
	// call below.
	base.game = static_cast<WThorGame*>(std::malloc(2 * sizeof(WThorGame)));
	base.n_games = 2;
	for (int i = 0; i < 2; ++i) wthor_from_game(&base, &games[i], &base.game[i]);
	ASSERT_TRUE(wthor_save(&base, (dir + "/games.wtb").c_str()));
	wthor_free(&base);

	// No tournaments' file exists in the temporary directory, so the load succeeds and only warns.
	std::string err = capture_stderr([&] { ASSERT_TRUE(wthor_load(&base, (dir + "/games.wtb").c_str())); });
	EXPECT_NE(err.find("Cannot open Wthor tournaments' file"), std::string::npos);
	ASSERT_EQ(base.n_games, 2);
	EXPECT_STREQ(base.player[base.game[0].black], "Alice");
	// Only the first 19 characters of the long name survive the save, including the trailing
	// space.
	EXPECT_STREQ(base.player[base.game[0].white], "A very long player ");
	EXPECT_EQ(base.game[0].score, 64);
	for (int i = 0; i < 2; ++i) {
		Game back;
		wthor_to_game(&base.game[i], &back);
		EXPECT_EQ(std::memcmp(back.move, games[i].move, 60), 0);
		EXPECT_EQ(back.hash, games[i].hash);
	}
	Board b;
	int player;
	// Game 1 has 10 moves, and replaying down to 55 empties plays 60 - 55 = 5 of them. After an
	// odd number of moves white is to play.
	EXPECT_EQ(wthor_replay(&base.game[1], 55, &b, &player), 5);
	EXPECT_EQ(player, WHITE);
	const std::string printed = capture_stdout([&] { wthor_print_game(&base, 0, stdout); });
	// rfind with position 0 tests for a prefix. The "?" stands where the missing tournament's name
	// would go.
	EXPECT_EQ(printed.rfind("Game #0: ?: ", 0), 0u) << printed;
	EXPECT_NE(printed.find("- Alice vs. A very long player : D3C3B3D2E1D6D7E3F4\nTheoric score 1 empties : +64, Score final : +64"),
	          std::string::npos)
	    << printed;
	wthor_free(&base);
}

TEST(WThor, ShortAndBrokenFilesAreReported)
{
	const std::string dir = make_temp_directory();
	WThorBase base;
	wthor_init(&base);
	// A header announcing three games followed by one.
	std::string file = std::string("\x14\x1a\x0c\x0c\x03\x00\x00\x00\x00\x00\xea\x07\x08\x00\x16\x00", 16) + std::string(68, '\0');
	std::ofstream(dir + "/short.wtb", std::ios::binary) << file;
	std::string err = capture_stderr([&] { EXPECT_FALSE(wthor_load(&base, (dir + "/short.wtb").c_str())); });
	EXPECT_NE(err.find("Error while reading " + dir + "/short.wtb: 1 of the 3 games announced are there"), std::string::npos) << err;
	EXPECT_EQ(base.n_games, 1) << "the whole game is kept";
	wthor_free(&base);
	wthor_init(&base);
	// Only the first 9 header bytes are written, so the header read comes up short.
	std::ofstream(dir + "/header.wtb", std::ios::binary) << file.substr(0, 9);
	err = capture_stderr([&] { EXPECT_FALSE(wthor_load(&base, (dir + "/header.wtb").c_str())); });
	EXPECT_NE(err.find("Cannot read wthor header (r = 5)"), std::string::npos) << err;
	// A move byte 0 ends the game; an impossible byte stops the replay with a warning.
	WThorGame g{};
	g.move[0] = 56; // f5
	Board b;
	int player;
	// The zero byte at move[1] ends the game after the single move f5, so the replay reports 1.
	EXPECT_EQ(wthor_replay(&g, 0, &b, &player), 1);
	// An impossible square byte makes the replay stop after f5 with a warning, which still gives
	// 1.
	g.move[1] = 99;
	err = capture_stderr([&] { EXPECT_EQ(wthor_replay(&g, 0, &b, &player), 1); });
	EXPECT_NE(err.find("Illegal move"), std::string::npos);
	wthor_free(&base);
}

// The real databases: every file loads with its names, every game replays
// (a few old games stop early), and unknown player numbers read as "?".
TEST(WThorData, EveryYearLoadsAndReplays)
{
	if (!std::filesystem::exists(SHARED)) GTEST_SKIP() << "no shared data";
	int files = 0, games = 0, short_games = 0;
	for (const auto& entry : std::filesystem::directory_iterator(SHARED)) {
		if (entry.path().extension() != ".wtb") continue;
		WThorBase base;
		wthor_init(&base);
		ASSERT_TRUE(wthor_load(&base, entry.path().c_str())) << entry.path();
		EXPECT_GT(base.n_players, 1000);
		EXPECT_GT(base.n_tournaments, 100);
		for (int i = 0; i < base.n_games; ++i) {
			Game g;
			wthor_to_game(&base.game[i], &g);
			int n = 0;
			while (n < 60 && g.move[n] < 64) ++n;
			int announced = 0;
			while (announced < 60 && base.game[i].move[announced]) ++announced;
			// Counts the games whose conversion stopped before every recorded move was reached.
			short_games += n < announced;
			// Printing each game exercises the printer; its output is discarded.
			capture_stdout([&] { wthor_print_game(&base, i, stdout); });
		}
		games += base.n_games;
		++files;
		wthor_free(&base);
	}
	// These totals fix the exact content of the shared directory.
	EXPECT_EQ(files, 44);
	EXPECT_EQ(games, 126406);
	EXPECT_LT(short_games, 50);
}

TEST(WThorData, OldHeadersWithBoardSizeZeroLoad)
{
	const std::string extra = SHARED + "/extra";
	if (!std::filesystem::exists(extra)) GTEST_SKIP() << "no shared data";
	for (const auto& entry : std::filesystem::directory_iterator(extra)) {
		if (entry.path().extension() != ".wtb") continue;
		WThorBase base;
		wthor_init(&base);
		capture_stderr([&] { EXPECT_TRUE(wthor_load(&base, entry.path().c_str())) << entry.path(); });
		EXPECT_EQ(base.n_games, 37709);
		// The loader reports the board size as 8 even though these files hold zero there.
		EXPECT_EQ(base.header.board_size, 8);
		wthor_free(&base);
	}
}

} // namespace
