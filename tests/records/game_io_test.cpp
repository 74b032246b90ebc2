// Game files: every format written and read back whole, the readers'
// quirks, the drawings against fixtures, and real WThor data converted.
#include "engine/board/position_code.h"
#include "engine/records/game_base.h"
#include "engine/records/game_io.h"
#include "engine/records/wthor.h"
#include "tests/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Builds a Game from a string of two-character squares. An optional board string sets the initial
// board and, through board_set's return value, the side to move. Each move is also applied to a
// scratch board, so an illegal square fails the test, but it is still stored at the next index.
Game game_of(const char* moves, const char* board = nullptr)
{
	Game g;
	game_init(&g);
	if (board) g.player = static_cast<std::uint8_t>(board_set(&g.initial_board, board));
	Board b = g.initial_board;
	int n = 0;
	// Each step reads two characters, so the move string is read as whole squares with no
	// separators and no pass marks.
	for (const char* s = moves; *s; s += 2) {
		const char square[3] = {s[0], s[1], '\0'};
		const int x = string_to_coordinate(square);
		EXPECT_TRUE(board_apply_game_move(&b, x)) << square;
		game_set_move(&g, n++, x);
	}
	return g;
}

// A finished game (a 2019 tournament game) where white must pass before
// black's last move, one from a set-up position, and an unfinished one.
const char* const PASS_GAME = "f5d6c3d3c4f4f6f3e6e7f7c5b6b4a5g5e3c6b3d7g4e2d2b5e8f2c2a6d8c8h6a3a7f8c7e1c1d1g3b1g1h3h4b7g6f1a1g7a4a8g2h5h2h1h7h8g8b2a2b8";
const char* const SETUP = "---------------------------OX------XXX-------------------------- O";

// Compares the whole move arrays byte for byte, so slots past the last move must match too. It
// also compares the initial board and the side to move; names, dates and hashes are left out.
bool same_moves(const Game& a, const Game& b)
{
	return std::memcmp(a.move, b.move, sizeof a.move) == 0 && board_equal(&a.initial_board, &b.initial_board) && a.player == b.player;
}

TEST(GameFiles, EveryFormatReadsBackWhatItWrote)
{
	// The finished game with a pass, a game from the set-up position, and an unfinished five-move
	// game, written to every format in this order.
	const Game games[] = {game_of(PASS_GAME), game_of("f4e3f6", SETUP), game_of("f5d6c3d3c4")};
	int passes = 0;
	// The last callback flag counts passes; the assertion makes sure the round trip really carries
	// a pass through each format.
	game_walk(&games[0], [&](const Board&, int, int, bool passed) { passes += passed; });
	ASSERT_GT(passes, 0);
	const std::string dir = make_temp_directory();
	// A fresh base per extension: the same struct is saved, freed and then reloaded from the file,
	// so the loaded games can only come from the file.
	for (const char* ext : {".txt", ".ggf", ".sgf", ".pgn", ".edx"}) {
		GameBase base;
		base_init(&base);
		for (const Game& g : games) base_append(&base, &g);
		const std::string path = dir + "/games" + ext;
		ASSERT_TRUE(base_save(&base, path.c_str())) << ext;
		base_free(&base);
		ASSERT_TRUE(base_load(&base, path.c_str())) << ext;
		ASSERT_EQ(base.n_games, 3) << ext;
		for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_moves(base.game[i], games[i])) << ext << " game " << i;
		// Only the first game's hash is compared, on top of its moves.
		EXPECT_EQ(base.game[0].hash, games[0].hash) << ext;
		base_free(&base);
	}
}

// Saving twice to one path must leave two games in the file, and a single regular file in the
// directory afterwards.
TEST(GameFiles, SavingAppendsToTheGamesAlreadyThere)
{
	const std::string path = make_temp_directory() + "/games.pgn";
	GameBase base;
	base_init(&base);
	const Game g = game_of(PASS_GAME);
	base_append(&base, &g);
	ASSERT_TRUE(base_save(&base, path.c_str()));
	ASSERT_TRUE(base_save(&base, path.c_str()));
	base_free(&base);
	base_load(&base, path.c_str());
	EXPECT_EQ(base.n_games, 2) << "the last game of a PGN file is read";
	base_free(&base);
	std::error_code ec;
	int files = 0;
	// The error_code overload keeps the listing from throwing; the count looks at regular files
	// only.
	for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path(), ec)) files += e.is_regular_file();
	EXPECT_EQ(files, 1) << "no temporary file left behind";
}

TEST(GameFiles, LastLineWithoutNewlineAndBoardPrefix)
{
	const std::string dir = make_temp_directory();
	// Four lines: a plain move list, a blank line, a board prefix with upper-case moves after ';',
	// and a spaced move list with no final newline. Three games come back, so the blank line gives
	// no game.
	std::ofstream(dir + "/g.txt") << "f5d6c3\n\n" << SETUP << ";F4E3\nf5 d6 c5";
	GameBase base;
	base_init(&base);
	ASSERT_TRUE(base_load(&base, (dir + "/g.txt").c_str()));
	ASSERT_EQ(base.n_games, 3);
	EXPECT_EQ(base.game[1].player, WHITE);
	EXPECT_EQ(base.game[1].move[1], string_to_coordinate("e3"));
	EXPECT_EQ(base.game[2].move[2], string_to_coordinate("c5"));
	base_free(&base);
}

TEST(GameFiles, GgfNamesLowerCasedAndOtherGamesSkipped)
{
	const std::string dir = make_temp_directory();
	// The first game is not Othello and the third plays a1 from the start. The first move carries
	// a "//1.2" suffix after F5, and only the middle game must load.
	std::ofstream(dir + "/g.ggf") << "(;GM[Chess]PB[x];)\n(;GM[Othello]PC[GGS/os]PB[Alice]PW[BOB]DT[2003.01.02_10:20:30]"
	                                 "BO[8 -------- -------- -------- ---O*--- ---*O--- -------- -------- -------- *]"
	                                 "B[F5//1.2]W[d6]B[c3];)\n(;GM[Othello]BO[8 -------- -------- -------- ---O*--- ---*O--- -------- "
	                                 "-------- -------- *]B[a1];)\n";
	GameBase base;
	base_init(&base);
	std::string err = capture_stderr([&] { base_load(&base, (dir + "/g.ggf").c_str()); });
	ASSERT_EQ(base.n_games, 1);
	EXPECT_STREQ(base.game[0].name[0], "alice");
	EXPECT_STREQ(base.game[0].name[1], "bob");
	EXPECT_EQ(base.game[0].date.year, 2003);
	EXPECT_EQ(base.game[0].date.second, 30);
	EXPECT_EQ(base.game[0].move[2], string_to_coordinate("c3"));
	// The whole load prints exactly this one warning.
	EXPECT_EQ(err, "\nWARNING: error while importing a GGF game\n");
	base_free(&base);
}

TEST(GameFiles, PgnFenTagAndUnfinishedGames)
{
	const std::string dir = make_temp_directory();
	const Game setup = game_of("f4e3f6", SETUP);
	char fen[96];
	game_fen_write(&setup.initial_board, setup.player, fen);
	EXPECT_STREQ(fen, "8/8/8/3ppp2/3Pp3/8/8/8 w - - 0 1");
	// The tag name is written in mixed case, and the movetext ends in "*", the unfinished-result
	// mark.
	std::ofstream(dir + "/g.pgn") << "[Event \"x\"]\n[fEn \"" << fen << "\"]\n[Black \"a\"]\n\n1. f4 e3 2. f6 *\n";
	GameBase base;
	base_init(&base);
	capture_stderr([&] { base_load(&base, (dir + "/g.pgn").c_str()); });
	ASSERT_EQ(base.n_games, 1);
	EXPECT_TRUE(same_moves(base.game[0], setup));
	base_free(&base);

	const Game unfinished = game_of("f5d6");
	// PGN and SGF of the unfinished game go to one temporary file. It is then read back into a
	// zeroed buffer, ending at the byte count read so the text is always terminated.
	FILE* f = std::tmpfile();
	game_write_pgn(&unfinished, f);
	game_write_sgf(&unfinished, f, false);
	std::rewind(f);
	char text[4096] = {};
	text[std::fread(text, 1, sizeof text - 1, f)] = '\0';
	std::fclose(f);
	EXPECT_NE(std::strstr(text, "[Result \"*\"]"), nullptr);
	EXPECT_NE(std::strstr(text, " 1. f5 d6 *\n"), nullptr) << text;
	EXPECT_EQ(std::strstr(text, "wins"), nullptr);
	EXPECT_NE(std::strstr(text, "RE[Void]"), nullptr);
}

// xboard saves Othello as a drop game: discs in hand after the FEN's
// placement, drops for moves and "@@@@" for a pass; the first mover is
// called white.
TEST(GameFiles, PgnOfADropGameFromXBoard)
{
	const std::string dir = make_temp_directory();
	std::ofstream(dir + "/g.pgn") << "[Event \"Computer Chess Game\"]\n[Variant \"reversi\"]\n"
	                                 "[FEN \"8/8/8/3Pp3/3pP3/8/8/8[PPPPPPPPpppppppp] w - - 0 1\"]\n[SetUp \"1\"]\n\n"
	                                 "{--------------\n. . . P p . . .\nwhite to play\n--------------}\n"
	                                 "1. P@d3 P@c3 {-1.00/4} 2. P@b3 P@b2 3. P@f5 P@a3 4. P@a1 P@c1 5. @@@@ P@e3 *\n";
	GameBase base;
	base_init(&base);
	capture_stderr([&] { base_load(&base, (dir + "/g.pgn").c_str()); });
	ASSERT_EQ(base.n_games, 1);
	// The "@@@@" pass and the brace comments leave no entry of their own: the expected game lists
	// the nine drops and starts from the FEN's placement, with the side to move given as O.
	EXPECT_TRUE(same_moves(base.game[0], game_of("d3c3b3b2f5a3a1c1e3", "---------------------------XO------OX--------------------------- O")));
	base_free(&base);
}

// Both writers append to one temporary file, and the checks search the combined text. For example,
// a game_score of 10 gives the string "RE[+10.000]".
TEST(GameFiles, WritersOfAFinishedGame)
{
	const Game g = game_of(PASS_GAME);
	FILE* f = std::tmpfile();
	game_write_ggf(&g, f);
	game_write_sgf(&g, f, true);
	std::rewind(f);
	char text[8192] = {};
	text[std::fread(text, 1, sizeof text - 1, f)] = '\0';
	std::fclose(f);
	const int score = game_score(&g);
	char result[16];
	std::snprintf(result, sizeof result, "RE[%+d.000]", score);
	EXPECT_NE(std::strstr(text, result), nullptr) << text;
	EXPECT_NE(std::strstr(text, "W[PA]"), nullptr) << "GGF writes the pass";
	EXPECT_NE(std::strstr(text, "W[PA];"), nullptr) << "SGF writes the pass";
	// The SGF, written with the flag true, lists the start discs as setup stones followed by the
	// side to play.
	EXPECT_NE(std::strstr(text, "AB[e4][d5]AW[d4][e5]PL[B]\n"), nullptr) << text;
}

// The CreationDate line is cut to its label in both the output and the fixture, so the comparison
// ignores when each file was made.
TEST(GameFiles, DrawingsMatchTheFixturesApartFromTheDate)
{
	const std::string dir = make_temp_directory();
	const Game g = game_of("f5d6c3d3c4f4f6f3e6e7");
	for (const char* ext : {".eps", ".svg"}) {
		const std::string path = dir + "/game" + ext;
		ASSERT_TRUE(game_save(&g, path.c_str()));
		const std::regex date(R"(CreationDate: .*)");
		EXPECT_EQ(std::regex_replace(read_file(path), date, "CreationDate:"),
		          std::regex_replace(read_file(std::string(VEXO_TEST_DATA) + "/game" + ext), date, "CreationDate:"))
		    << ext;
	}
}

// An unknown extension must fail before the file is opened, leaving the existing content as it
// was. Loading a missing file and saving into a missing directory report the same "Cannot open
// file" warning.
TEST(GameFiles, UnknownExtensionsAndMissingFiles)
{
	const std::string dir = make_temp_directory();
	const std::string kept = dir + "/kept.xyz";
	std::ofstream(kept) << "precious";
	const Game g = game_of("f5");
	EXPECT_EQ(capture_stderr([&] { EXPECT_FALSE(game_save(&g, kept.c_str())); }), "\nWARNING: Unknown game format extension: .xyz\n");
	EXPECT_EQ(read_file(kept), "precious") << "an unknown format leaves the file alone";
	GameBase base;
	base_init(&base);
	EXPECT_EQ(capture_stderr([&] { EXPECT_FALSE(base_load(&base, (dir + "/none.pgn").c_str())); }),
	          "\nWARNING: Cannot open file " + dir + "/none.pgn\n");
	EXPECT_EQ(capture_stderr([&] { EXPECT_FALSE(base_save(&base, (dir + "/no/such/dir.txt").c_str())); }),
	          "\nWARNING: Cannot open file " + dir + "/no/such/dir.txt\n");
}

// Every game of a real WThor year through every format and back.
TEST(GameFiles, RealWThorYearConvertsBothWays)
{
	const std::string source = std::string(VEXO_SHARED_DATA) + "/wthor/WTH_2019.wtb";
	// The test is skipped, not failed, when the shared data set is absent; more than 1000 games
	// confirms a real year was read.
	if (!std::filesystem::exists(source)) GTEST_SKIP() << "no shared WThor data";
	GameBase original;
	base_init(&original);
	capture_stderr([&] { base_load(&original, source.c_str()); });
	ASSERT_GT(original.n_games, 1000);
	const std::string dir = make_temp_directory();
	for (const char* ext : {".txt", ".ggf", ".sgf", ".pgn", ".edx"}) {
		// The "back" path ends in .wtb, so base_save writes WThor from each converted copy.
		const std::string path = dir + "/2019" + ext, back = dir + "/back" + ext + ".wtb";
		ASSERT_TRUE(base_save(&original, path.c_str())) << ext;
		GameBase copy;
		base_init(&copy);
		capture_stderr([&] { base_load(&copy, path.c_str()); });
		ASSERT_EQ(copy.n_games, original.n_games) << ext;
		int differ = 0;
		for (int i = 0; i < copy.n_games; ++i) differ += !same_moves(copy.game[i], original.game[i]);
		EXPECT_EQ(differ, 0) << ext;
		// The name check is skipped for .txt, whose games keep moves only; game 7 is a sample.
		if (std::string(ext) != ".txt") {
			EXPECT_STREQ(copy.game[7].name[1], original.game[7].name[1]) << ext;
		}
		// And back to WThor: the same moves and final scores.
		capture_stderr([&] { base_save(&copy, back.c_str()); });
		WThorBase w;
		wthor_init(&w);
		capture_stderr([&] { wthor_load(&w, back.c_str()); });
		ASSERT_EQ(w.n_games, original.n_games) << ext;
		for (int i = 0; i < w.n_games; ++i) {
			Game g;
			wthor_to_game(&w.game[i], &g);
			ASSERT_TRUE(same_moves(g, original.game[i])) << ext << " game " << i;
		}
		wthor_free(&w);
		base_free(&copy);
	}
	base_free(&original);
}

} // namespace
