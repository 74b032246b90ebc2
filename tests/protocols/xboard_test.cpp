// The xboard protocol: its commands run in the test process, where the
// clocks and options they set can be read back; the engine as a process for
// the exact output; and whole matches under the real xboard on a virtual
// display, their saved games replayed by the engine's own PGN reader.
#include "engine/board/get_moves.h"
#include "engine/control/event.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/game.h"
#include "engine/records/game_io.h"
#include "engine/protocols/xboard.h"
#include "tests/support/engine_process.h"
#include "tests/support/xvfb.h"
#include "tests/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>
#include <unistd.h>

namespace {

const int TIMEOUT_MS = 60000;

class XBoard : public EngineTest {
protected:
	UI* ui = nullptr;

	void SetUp() override
	{
		options.book_usage = false;
		options.ponder = false;
		options.book_file = string_duplicate((make_temp_directory() + "/none.dat").c_str());
		ui = new UI();
		ui_select(ui, "xboard");
		event_init(&ui->event);
		ui->init(ui);
	}

	void TearDown() override
	{
		ui->free(ui);
		event_free(&ui->event);
		delete ui;
	}

	Play* play() { return &ui->play[0]; }

	// One line as the protocol loop splits and runs it; its standard output.
	std::string run(const std::string& line, bool* go_on = nullptr)
	{
		std::string cmd(line.size() + 1, '\0'), param(line.size() + 1, '\0');
		parse_command(line.c_str(), cmd.data(), param.data(), static_cast<int>(line.size()));
		bool result = true;
		const std::string out = capture_stdout([&] { result = xboard_command(ui, cmd.c_str(), param.c_str()); });
		if (go_on) *go_on = result;
		return out;
	}
};

} // namespace

TEST_F(XBoard, TimeControlsGiveTheBudgetPerMoveOrPerGame)
{
	const struct {
		const char* line;
		int play_type;
		long long ms;
	} cases[] = {
	    {"level 30 5 0", PLAY_TIME_PER_MOVE, 9000},    // min(300000 / 30, 30 × 300)
	    {"level 20 0:30 0", PLAY_TIME_PER_MOVE, 900},  // min(30000 / 20, 30 × 30)
	    {"level 40 5 0", PLAY_TIME_PER_GAME, 300000},  // a session longer than a game
	    {"level 20 1 1", PLAY_TIME_PER_MOVE, 2400},    // min(60000 / 20, 30 × (60 + 20 × 1))
	    {"level 0 5 0", PLAY_TIME_PER_GAME, 300000},   // a whole game on the clock
	    {"level 0 2 12", PLAY_TIME_PER_GAME, 120000},  // an increment, no session length
	    {"st 2.5", PLAY_TIME_PER_MOVE, 2500},
	};
	for (const auto& c : cases) {
		run(c.line);
		EXPECT_EQ(options.play_type, c.play_type) << c.line;
		EXPECT_EQ(options.time, c.ms) << c.line;
	}
}

TEST_F(XBoard, ClocksInCentisecondsKeepAMarginAndFollowTheEnginesColour)
{
	run("new"); // the engine takes the second mover, black
	const struct {
		const char* line;
		int colour;
		long long ms;
	} cases[] = {
	    {"time 500", BLACK, 5000}, {"time 3000", BLACK, 29000}, {"time 9000", BLACK, 80000},
	    {"otim 500", WHITE, 5000}, {"otim 7000", WHITE, 60000}, {"time", BLACK, 1000},
	};
	for (const auto& c : cases) {
		run(c.line);
		EXPECT_EQ(play()->time[c.colour].left, c.ms) << c.line;
	}
	// In force mode the clocks still belong to the colour it took away.
	run("force");
	run("time 700");
	EXPECT_EQ(play()->time[BLACK].left, 7000);
}

TEST_F(XBoard, MemoryCoresAndDepthAreHeldToTheirRanges)
{
	const struct {
		const char* line;
		int* option;
		int value;
	} cases[] = {
	    {"memory 64", &options.hash_table_size, 20},       // 2^21 entries of 48 bytes: 99 MB
	    {"memory 1", &options.hash_table_size, 14},        // 1.5 MB
	    {"memory 0", &options.hash_table_size, 10},        // never below 2^11 entries
	    {"memory lots", &options.hash_table_size, 21},     // 100 MB when unreadable
	    {"cores 1", &options.n_tasks, 1},
	    {"sd 4", &options.level, 4},
	    {"sd 99", &options.level, 60},
	    {"sd -3", &options.level, 0},
	    {"sd", &options.level, 60},
	};
	for (const auto& c : cases) {
		capture_stderr([&] { run(c.line); });
		EXPECT_EQ(*c.option, c.value) << c.line;
	}
}

TEST_F(XBoard, NewGivesTheEngineTheSecondMoverAndTheStartPosition)
{
	run("sd 3");
	run("P@f5");
	run("new");
	EXPECT_EQ(options.level, 60);
	EXPECT_EQ(play()->player, WHITE); // the first mover is called white
	EXPECT_EQ(board_count_empties(&play()->board), 60);
	EXPECT_EQ(play()->n_game, 0);
	// A move from the board program is played in the engine's own colours.
	EXPECT_EQ(run("P@f5"), "");
	EXPECT_EQ(play()->player, BLACK);
	EXPECT_EQ(run("undo"), "");
	EXPECT_EQ(play()->player, WHITE);
}

TEST_F(XBoard, AnalysisAnswersDotsWhileSearchingAndExitReturnsToTheMainLoop)
{
	run("new"); // level 60: the analysis runs until it is stopped
	run("analyze");
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(play()->state, PLAY_ANALYSING);
	const std::string stat = run(".");
	std::smatch m;
	ASSERT_TRUE(std::regex_match(stat, m, std::regex(R"(stat01: (\d+) (\d+) (\d+) (\d+) (\d+)\n)"))) << stat;
	EXPECT_GT(std::stoull(m[2]), 0u) << stat; // nodes
	EXPECT_EQ(std::stoi(m[5]), 4) << stat;    // moves at the start
	// A move restarts the analysis on the new position.
	run("P@f5");
	EXPECT_EQ(play()->state, PLAY_ANALYSING);
	EXPECT_EQ(play()->player, BLACK);
	run("exit");
	EXPECT_EQ(play()->state, PLAY_IDLE);
	EXPECT_FALSE(play()->ponder.launched);
	// Back in the main loop "." is no command.
	EXPECT_EQ(run(". "), "Illegal move: . \n");
}

namespace {

// The engine as a board program runs it, with its error output kept.
struct XBoardEngine {
	std::string dir = make_temp_directory();
	EngineProcess process;
	explicit XBoardEngine(const std::vector<std::string>& extra = {})
	    : process(vexo_protocol_command("-xboard", dir, extra), dir)
	{
		process.send("xboard");
		process.send("protover 2");
		// No pondering: its lines would follow the engine's moves.
		process.send("easy");
	}
	// Every line the engine writes up to the pong of `n`, the pong left out.
	std::vector<std::string> lines_to(int n)
	{
		std::vector<std::string> seen;
		EXPECT_TRUE(process.sync(n, TIMEOUT_MS, &seen)) << "no pong " << n;
		if (!seen.empty()) seen.pop_back();
		return seen;
	}
	// The engine moves once no command waits: "go", then its lines up to
	// the move, then those up to the pong of `n`.
	std::vector<std::string> go(int n)
	{
		std::vector<std::string> seen;
		process.send("go");
		EXPECT_TRUE(process.wait_for("move ", TIMEOUT_MS, &seen)) << "no move";
		std::vector<std::string> after = lines_to(n);
		seen.insert(seen.end(), after.begin(), after.end());
		return seen;
	}
};

// The standard start in xboard's colours played by P@ drops, then the
// first mover (white here) has no move and black has.
const char* const WHITE_PASSES[] = {"P@d3", "P@c3", "P@b3", "P@b2", "P@f5", "P@a3", "P@a1", "P@c1"};

} // namespace

TEST(XBoardProcess, AnnouncesItsFeaturesAndPlaysDropsThenPassesWithFourAts)
{
	XBoardEngine e;
	std::vector<std::string> seen = e.lines_to(1);
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0], "feature setboard=1 playother=1 ping=1 draw=0 sigint=0 sigterm=0 analyze=1 myname=\"Vexo 4.4.6\" "
	                   "variants=\"reversi\" colors=0 nps=1 memory=1 smp=1 done=1");
	e.process.send("new");
	e.process.send("sd 2");
	seen = e.go(2);
	ASSERT_FALSE(seen.empty());
	EXPECT_TRUE(std::regex_match(seen.back(), std::regex("move P@[a-h][1-8]"))) << seen.back();
	e.process.send("new");
	e.process.send("force");
	for (const char* m : WHITE_PASSES) e.process.send(m);
	seen = e.go(3);
	ASSERT_FALSE(seen.empty());
	EXPECT_EQ(seen.back(), "move @@@@");
	EXPECT_EQ(e.process.quit(TIMEOUT_MS), 0);
	EXPECT_EQ(e.process.errors().find("Error"), std::string::npos) << e.process.errors();
}

TEST(XBoardProcess, AnnouncesTheResultWhenItsMoveEndsTheGame)
{
	const struct {
		const char* fen;
		const char* move;
		const char* result;
	} cases[] = {
	    {"PPPPPPp1/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP w - - 0 1", "move P@h8", "1-0 {White wins 64-0}"},
	    {"ppppppP1/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp b - - 0 1", "move P@h8", "0-1 {Black wins 64-0}"},
	    // 32 discs each once h8 takes g8 back: a draw.
	    {"PPPPPPp1/PPPPPPPP/PPPPPPPP/PPPPPPPP/pppppppp/pppppppp/pppppppp/pppppppp w - - 0 1", "move P@h8",
	     "1/2-1/2 {Draw 32-32}"},
	};
	for (const auto& c : cases) {
		XBoardEngine e;
		e.lines_to(1);
		e.process.send("new");
		e.process.send("force");
		e.process.send(std::string("setboard ") + c.fen);
		const std::vector<std::string> seen = e.go(2);
		ASSERT_GE(seen.size(), 2u) << c.fen;
		EXPECT_EQ(seen[seen.size() - 2], c.move) << c.fen;
		EXPECT_EQ(seen.back(), c.result) << c.fen;
		// Nothing more to play, not even a pass.
		e.process.send("usermove @@@@");
		EXPECT_EQ(e.lines_to(3), std::vector<std::string>{"Illegal move @@@@"}) << c.fen;
		EXPECT_EQ(e.process.quit(TIMEOUT_MS), 0);
	}
}

TEST(XBoardProcess, BadInputGetsItsErrorAndTheLoopGoesOn)
{
	const struct {
		std::string line;
		std::string out; // on standard output, "" for none
		std::string err; // on the error output, "" for none
	} cases[] = {
	    {"white", "", "Error (unknown command): white "},
	    {"option Hash=4", "", "Error (unknown command): option Hash=4"},
	    {"setboard 8/8/zz w - - 0 1", "", "Error (bad FEN): 8/8/zz w - - 0 1"},
	    {"setboard 8/8/8/8/8/8/8/8[PPpp w - - 0 1", "", "Error (bad FEN): 8/8/8/8/8/8/8/8[PPpp w - - 0 1"},
	    {"P@a1", "Illegal move: p@a1 ", ""},
	    {"usermove P@h8", "Illegal move P@h8", ""},
	    {"usermove", "Illegal move ", ""},
	    {"sd many", "", ""},
	    {"level x y z", "", ""},
	    {"time -5", "", ""},
	    {"memory -1", "", ""},
	    {"cores 999999", "", ""},
	    {std::string(1 << 20, 'x'), "Illegal move: " + std::string(1 << 20, 'x') + " ", ""},
	    {"", "", ""},
	    {"# a comment", "", ""},
	};
	XBoardEngine e;
	e.lines_to(1);
	e.process.send("new");
	int n = 2;
	for (const auto& c : cases) {
		e.process.send(c.line);
		const std::vector<std::string> seen = e.lines_to(n++);
		const std::string label = c.line.substr(0, 40);
		if (c.out.empty()) EXPECT_TRUE(seen.empty()) << label << ": " << (seen.empty() ? "" : seen[0].substr(0, 80));
		else EXPECT_EQ(seen, std::vector<std::string>{c.out}) << label;
	}
	EXPECT_EQ(e.process.quit(TIMEOUT_MS), 0);
	const std::string errors = e.process.errors();
	for (const auto& c : cases) {
		if (c.err.empty()) continue;
		EXPECT_NE(errors.find(c.err + "\n"), std::string::npos) << c.err << " in:\n" << errors.substr(0, 2000);
	}
}

TEST(XBoardProcess, BookMovesHintsAndPostedLines)
{
	XBoardEngine e({"-book-file", VEXO_DATA_DIR "/book.dat"});
	e.lines_to(1);
	e.process.send("new");
	e.process.send("force");
	e.process.send("P@f5");
	e.process.send("bk");
	std::vector<std::string> seen = e.lines_to(2);
	ASSERT_EQ(seen.size(), 1u);
	// The book's replies to f5, best first, scores in centidiscs.
	EXPECT_TRUE(std::regex_match(seen[0], std::regex("\tBook:(  P@[a-h][1-8]:-?\\d+)+"))) << seen[0];
	e.process.send("sd 4");
	e.process.send("post");
	seen = e.go(3);
	ASSERT_GE(seen.size(), 2u);
	// A book move is posted at depth 0 with its line in parentheses.
	EXPECT_TRUE(std::regex_match(seen[0], std::regex(R"( 0 +-?\d+ +\d+ +0 \(.+\))"))) << seen[0];
	EXPECT_TRUE(std::regex_match(seen.back(), std::regex("move P@[a-h][1-8]"))) << seen.back();
	e.process.send("force");
	e.process.send("setboard 8/8/8/2pPPP2/2pPpP2/2pP4/8/8 b - - 0 1");
	seen = e.go(4);
	ASSERT_GE(seen.size(), 2u);
	e.process.send("hint");
	seen.push_back(e.lines_to(5).at(0));
	// Searched lines: depth, score, centiseconds, nodes, the line.
	EXPECT_TRUE(std::regex_match(seen[0], std::regex(R"( ?\d+ +-?\d+ +\d+ +\d+ (@\d+% )?[A-Ha-h][1-8]( [A-Ha-h][1-8])*)"))) << seen[0];
	EXPECT_EQ(seen.back().rfind("Hint:P@", 0), 0u) << seen.back();
	EXPECT_EQ(e.process.quit(TIMEOUT_MS), 0);
}

namespace {

std::string join(const std::vector<std::string>& words)
{
	std::string s;
	for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
	return s;
}

// The games of a PGN file, each read by the engine's own reader.
std::vector<std::pair<std::string, Game>> read_pgn_games(const std::string& text)
{
	std::vector<std::pair<std::string, Game>> games;
	for (size_t begin = text.find("[Event"); begin != std::string::npos;) {
		const size_t end = text.find("[Event", begin + 1);
		std::string one = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
		FILE* f = fmemopen(one.data(), one.size(), "r");
		Game game;
		if (f && game_read_pgn(&game, f)) games.emplace_back(one, game);
		else games.emplace_back(one, Game{});
		if (f) std::fclose(f);
		begin = end;
	}
	return games;
}

} // namespace

// The real board program runs a two-game match between two engines on a
// virtual display and saves it; every game must replay legally to its end
// and carry the result the discs give.
TEST(XBoardMatch, TwoEnginesPlayAMatchUnderXBoardWithLegalGamesAndRightResults)
{
	const std::string xboard = find_program("xboard"), dir = make_temp_directory();
	const std::string engine = join(vexo_protocol_command("-xboard", dir));
	const std::string pgn = dir + "/games.pgn";
	const std::vector<std::string> command =
	    xvfb_command({xboard, "-variant", "reversi", "-fcp", engine, "-scp", engine, "-mg", "2", "-sgf", pgn, "-testLegality", "false",
	                  "-depth", "4", "-xponder", "-popupExitMessage", "false", "-saveSettingsOnExit", "false", "-soundProgram", ""},
	                 600);
	if (xboard.empty() || command.empty()) GTEST_SKIP() << "xboard or xvfb-run is not installed (make deps installs them)";
	// A home of its own: xboard keeps its settings there.
	std::vector<std::string> args = {"HOME=" + dir};
	args.insert(args.end(), command.begin(), command.end());
	const ProgramResult r = run_program("/usr/bin/env", args, dir);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.err.find("final score"), std::string::npos) << r.err;
	const std::vector<std::pair<std::string, Game>> games = read_pgn_games(read_file(pgn));
	ASSERT_EQ(games.size(), 2u) << read_file(pgn);
	for (const auto& [text, game] : games) {
		ASSERT_TRUE(game_check(&game)) << text;
		Board b = game.initial_board;
		int colour = game.player;
		EXPECT_EQ(colour, WHITE) << text; // xboard's first mover
		for (int i = 0; i < 60 && game.move[i] < 64; ++i) {
			if (board_must_pass(&b)) board_pass(&b), colour = !colour;
			Move m;
			board_get_move(&b, game.move[i], &m);
			ASSERT_NE(m.flipped, 0u) << "move " << i + 1 << " of\n" << text;
			board_play(&b, &m);
			colour = !colour;
		}
		ASSERT_TRUE(board_is_game_over(&b)) << text;
		const int mover = bit_count(b.player), other = bit_count(b.opponent);
		const int white = colour == WHITE ? mover : other, black = colour == BLACK ? mover : other;
		const std::string result = white > black ? "1-0" : black > white ? "0-1" : "1/2-1/2";
		EXPECT_NE(text.find("[Result \"" + result + "\"]"), std::string::npos) << text;
		const std::string comment = white > black   ? "{White wins " + std::to_string(white) + "-" + std::to_string(black) + "}"
		                            : black > white ? "{Black wins " + std::to_string(black) + "-" + std::to_string(white) + "}"
		                                            : "{Draw " + std::to_string(white) + "-" + std::to_string(black) + "}";
		EXPECT_NE(text.find(comment + " " + result), std::string::npos) << text;
	}
}
