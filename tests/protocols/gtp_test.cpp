// GTP as a referee program or a graphical board drives it: the exact
// reply bytes with and without ids, the command list against the dispatch,
// colours and passes, undo, time settings, the log, bad input that leaves
// the position as it was, and whole games against gtp-rhino and between
// two engines through the referee.
#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "tests/support/gtp_referee.h"
#include "tests/support/xvfb.h"
#include "tests/support/nboard_referee.h"
#include "tests/test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const int TIMEOUT_MS = 60000;
// Black has no move after these eight moves; white has.
const char* const BLACK_PASSES = "d3c3b3b2f5a3a1c1";
// White has no move after these eleven moves; black has.
const char* const WHITE_PASSES = "d3c5f6d2c2b2d1f3b1g7a2";
const char* const OPENINGS[] = {"", "f5d6c3d3c4", "f5f6e6f4e3", "f5f4e3f6d3", BLACK_PASSES};
const char* const LISTED[] = {"protocol_version", "name", "version", "known_command", "list_commands",
                              "quit", "boardsize", "clear_board", "komi", "play",
                              "genmove", "undo", "time_settings", "time_left", "set_game",
                              "list_games", "loadsgf", "reg_genmove", "showboard"};

std::vector<std::string> vexo_gtp(const std::string& dir, const std::vector<std::string>& extra = {})
{
	std::vector<std::string> command = vexo_protocol_command("-gtp", dir, {"-l", "2"});
	command.insert(command.end(), extra.begin(), extra.end());
	return command;
}

// The whole standard output of a session fed at once: the exact bytes.
ProgramResult session(const std::string& input, const std::vector<std::string>& extra = {})
{
	const std::string dir = make_temp_directory();
	const std::vector<std::string> command = vexo_gtp(dir, extra);
	return run_program(command[0], std::vector<std::string>(command.begin() + 1, command.end()), dir, input);
}

// The GTP commands playing a move text from the start, each move with the
// colour of its mover: a side without a move is skipped, as a controller
// may, and the engine passes for it.
std::vector<std::string> play_commands(const std::string& moves)
{
	Board board;
	board_init(&board);
	int colour = BLACK;
	std::vector<std::string> commands;
	for (size_t i = 0; i + 1 < moves.size(); i += 2) {
		if (board_must_pass(&board)) {
			board_pass(&board);
			colour = !colour;
		}
		Move move;
		board_get_move(&board, string_to_coordinate(moves.substr(i, 2).c_str()), &move);
		board_play(&board, &move);
		commands.push_back(std::string("play ") + (colour == BLACK ? "b " : "w ") + moves.substr(i, 2));
		colour = !colour;
	}
	return commands;
}

std::string lower(std::string s)
{
	for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

bool legal_after(const std::string& moves, const std::string& move)
{
	Board b;
	int colour;
	if (!nboard_play_moves(moves, &b, &colour)) return false;
	if (board_must_pass(&b)) board_pass(&b);
	const int x = string_to_coordinate(lower(move).c_str());
	return x >= 0 && x < 64 && (get_moves(b.player, b.opponent) & x_to_bit[x]);
}

// A showboard reply without the clocks, which run on between two of them.
std::string position(const std::string& showboard)
{
	std::istringstream lines(showboard);
	std::string kept;
	for (std::string line; std::getline(lines, line);) kept += line.substr(0, 19) + (line.size() > 43 ? line.substr(43) : "") + "\n";
	return kept;
}

// One engine process with its replies read as GTP replies.
class Engine {
public:
	explicit Engine(const std::vector<std::string>& extra = {}) : dir_(make_temp_directory()), process_(vexo_gtp(dir_, extra), dir_) {}
	// "=" or "?", a space and the text.
	std::string ask(const std::string& command)
	{
		GtpReply reply;
		if (!gtp_ask(process_, command, TIMEOUT_MS, &reply)) return "(no reply to " + command.substr(0, 40) + ")";
		return (reply.success ? "= " : "? ") + reply.text;
	}
	void play(const std::string& moves)
	{
		for (const std::string& c : play_commands(moves)) ASSERT_EQ(ask(c), "= ") << c;
	}
	int quit() { return process_.quit(TIMEOUT_MS); }
	std::string errors() const { return process_.errors(); }
	const std::string& dir() const { return dir_; }

private:
	std::string dir_;
	EngineProcess process_;
};

// Quarry keeps its engines and the last new game's players in ~/.quarry:
// one engine that quarry starts twice, each process with a log of its own.
std::string quarry_config(const std::string& dir)
{
	std::string command;
	for (const std::string& word : vexo_gtp(dir, {"-ui-log-file", dir + "/vexo-$$.log"})) command += (command.empty() ? "exec " : " ") + word;
	return "[GTP Engine \"Vexo\"]\n"
	       "Name = \"Vexo\"\n"
	       "Command line = \"/bin/sh -c '" + command + "'\"\n"
	       "Supported games = \"Reversi\"\n\n"
	       "[New Game Parameters]\n"
	       "Game = \"Reversi\"\n"
	       "White is computer = true\n"
	       "Engine playing white = \"Vexo\"\n"
	       "Black is computer = true\n"
	       "Engine playing black = \"Vexo\"\n";
}

// New Game in the control center, then Forward and Play in the dialog
// (without a window manager every window sits at the screen's corner, so
// the buttons are where they always are); then until the engines have
// answered twenty genmoves, or thirty seconds.
const char* const QUARRY_SCRIPT = R"sh(cd "$1"
HOME="$1" "$2" &
quarry=$!
trap 'kill $quarry' EXIT
timeout 20 xdotool search --sync --name "Quarry Control Center" > /dev/null || exit 1
sleep 1
xdotool mousemove 96 26 click 1
timeout 20 xdotool search --sync --name "New Game" > /dev/null || exit 1
sleep 1
xdotool mousemove 436 422 click 1
sleep 1
xdotool mousemove 440 422 click 1
for i in $(seq 150); do
	[ "$(cat vexo-*.log 2> /dev/null | grep -c 'received: "genmove')" -ge 20 ] && exit 0
	sleep 0.2
done
exit 1
)sh";

} // namespace

TEST(Gtp, RepliesWithAndWithoutIds)
{
	const ProgramResult r = session("1 name\nname\n2 protocol_version\nversion\n  7   list_games\n\n3 quit\n");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "= 1 Vexo\n\n= Vexo\n\n= 2 2\n\n= 4.4.6\n\n= 7 Othello\n\n= 3 \n\n");
}

TEST(Gtp, FailuresCarryTheIdToo)
{
	const ProgramResult r = session("4 frobnicate\nfrobnicate\n5 boardsize 10\nboardsize 10\nboardsize 8\n");
	EXPECT_EQ(r.out, "? 4 unknown command\n\n? unknown command\n\n? 5 unacceptable size\n\n? unacceptable size\n\n= \n\n= \n\n")
	    << "the end of input is answered like quit";
}

TEST(Gtp, KnownCommandAndListCommandsFollowTheDispatch)
{
	Engine e;
	std::string expected;
	for (const char* name : LISTED) expected += (expected.empty() ? "= " : "\n") + std::string(name);
	ASSERT_EQ(e.ask("list_commands"), expected);
	for (const char* name : LISTED) {
		EXPECT_EQ(e.ask(std::string("known_command ") + name), "= true") << name;
		if (std::string(name) == "quit") continue;
		// Dispatched: whatever it answers without its arguments, it is not
		// the reply to an unknown command.
		EXPECT_NE(e.ask(name), "? unknown command") << name;
		e.ask("clear_board");
	}
	for (const char* word : {"final_score", "frobnicate", "play_", "genmove_black"}) {
		EXPECT_EQ(e.ask(std::string("known_command ") + word), "= false") << word;
		EXPECT_EQ(e.ask(word), "? unknown command") << word;
	}
	// The end of input is no command a controller may send; "stop" is the
	// input thread's and would not be answered at all.
	for (const char* word : {"eof", "stop", ""}) EXPECT_EQ(e.ask(std::string("known_command ") + word), "= false") << word;
	// Command words are read in any case, by the dispatch as here.
	EXPECT_EQ(e.ask("known_command PLAY"), "= true");
	EXPECT_EQ(e.ask("NAME"), "= Vexo");
	EXPECT_EQ(e.quit(), 0);
}

TEST(Gtp, ColoursPassesAndTheWrongColour)
{
	Engine e;
	EXPECT_EQ(e.ask("play w d3"), "? wrong color");
	EXPECT_EQ(e.ask("genmove white"), "? wrong color");
	EXPECT_EQ(e.ask("play B D3"), "= ");
	EXPECT_EQ(e.ask("play Black c5"), "? wrong color");

	e.ask("clear_board");
	e.play(BLACK_PASSES);
	// Black has no move: a genmove for white passes for black first.
	const std::string reply = e.ask("genmove w");
	ASSERT_EQ(reply.rfind("= ", 0), 0u) << reply;
	EXPECT_TRUE(legal_after(BLACK_PASSES, reply.substr(2))) << reply;
	EXPECT_EQ(reply, lower(reply)) << "squares in lower case";
	// The automatic pass goes back with the move it made room for.
	EXPECT_EQ(e.ask("undo"), "= ");
	EXPECT_EQ(e.ask("genmove b"), "= pass");
	EXPECT_EQ(e.ask("undo"), "= ");
	EXPECT_EQ(e.ask("play b pass"), "= ");
	EXPECT_EQ(e.ask("play b pass"), "? wrong color") << "white has a move";
	EXPECT_EQ(e.ask("play w pass"), "? illegal move");

	e.ask("clear_board");
	e.play(WHITE_PASSES);
	EXPECT_EQ(e.ask("play w pass"), "= ");
	EXPECT_EQ(e.ask("undo"), "= ");
	// A refused move takes back the pass made for it.
	EXPECT_EQ(e.ask("play b a1"), "? illegal move");
	EXPECT_EQ(e.ask("play w pass"), "= ");
	EXPECT_EQ(e.quit(), 0);
}

TEST(Gtp, UndoAndRegGenmove)
{
	Engine e;
	EXPECT_EQ(e.ask("undo"), "? cannot undo");
	const std::string start = position(e.ask("showboard"));
	const std::string move = e.ask("reg_genmove b");
	EXPECT_EQ(move, "= f5") << "the forced first move, not played";
	EXPECT_EQ(position(e.ask("showboard")), start);
	EXPECT_EQ(e.ask("genmove b"), move);
	EXPECT_NE(position(e.ask("showboard")), start);
	EXPECT_EQ(e.ask("undo"), "= ");
	EXPECT_EQ(position(e.ask("showboard")), start);
	EXPECT_EQ(e.ask("undo"), "? cannot undo");
	EXPECT_EQ(e.quit(), 0);
}

TEST(Gtp, ShowboardIsTheGameDisplayAfterTheMark)
{
	const ProgramResult r = session("showboard\n9 showboard\n");
	const std::string board = "  A B C D E F G H            BLACK            A  B  C  D  E  F  G  H\n";
	ASSERT_EQ(r.out.rfind("= " + board, 0), 0u) << r.out;
	const size_t second = r.out.find("= 9\n" + board);
	ASSERT_NE(second, std::string::npos) << r.out;
	EXPECT_EQ(r.out.substr(second - 2, 2), "\n\n");
	EXPECT_EQ(r.out.substr(2, second - 2), r.out.substr(second + 4, second - 2)) << "the same board twice";
	EXPECT_NE(r.out.find("4 - - . O * - - - 4"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("\n\n"), second - 2) << "no empty line inside the board";
}

TEST(Gtp, LoadsgfPlaysTheGameAndFailsWithTheLoadersMessage)
{
	Engine e;
	std::ofstream(e.dir() + "/game.sgf") << "(;GM[2]SZ[8];B[d3];W[c3];B[b3];W[b2];B[f5];W[a3];B[a1];W[c1];W[f6])\n";
	EXPECT_EQ(e.ask("loadsgf game.sgf"), "= ");
	// White played twice: the game file's pass for black was the loader's.
	EXPECT_EQ(e.ask("undo"), "= ");
	EXPECT_EQ(e.ask("genmove b"), "= pass");
	EXPECT_EQ(e.ask("loadsgf missing.sgf"), "? Cannot open file missing.sgf");
	EXPECT_EQ(e.ask("loadsgf game.xyz"), "? Unknown game format extension: .xyz");
	EXPECT_EQ(e.ask("loadsgf"), "? Unknown game format extension: ");
	EXPECT_EQ(e.quit(), 0);
}

TEST(Gtp, TimeSettingsAndTimeLeftGiveTimedSearches)
{
	// Two seconds for the game: the engine searches by the clock.
	Engine e;
	EXPECT_EQ(e.ask("time_settings 2 0 0"), "= ");
	EXPECT_EQ(e.ask("time_left b 2 0"), "= ");
	auto t = Clock::now();
	std::string reply = e.ask("genmove b");
	EXPECT_EQ(reply, "= f5");
	reply = e.ask("genmove w");
	EXPECT_TRUE(legal_after("f5", reply.substr(2))) << reply;
	EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 5.0);
	// Byo-yomi: one second a stone.
	EXPECT_EQ(e.ask("time_settings 0 1 1"), "= ");
	EXPECT_EQ(e.ask("time_left b 1 1"), "= ");
	t = Clock::now();
	reply = e.ask("genmove b");
	EXPECT_EQ(reply.rfind("= ", 0), 0u) << reply;
	EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 5.0);
	// Canadian byo-yomi after five minutes of main time: once in byo-yomi
	// the move gets its share of the period, not the main time.
	EXPECT_EQ(e.ask("time_settings 300 30 5"), "= ");
	EXPECT_EQ(e.ask("clear_board"), "= ");
	EXPECT_EQ(e.ask("play b f5"), "= ");
	EXPECT_EQ(e.ask("time_left w 2 1"), "= ");
	t = Clock::now();
	reply = e.ask("genmove w");
	EXPECT_TRUE(legal_after("f5", reply.substr(2))) << reply;
	EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 5.0);
	EXPECT_EQ(e.quit(), 0);

	// A time per move from the command line and no byo-yomi: time_left
	// still main time has no stones to share the clock between.
	Engine f({"-move-time", "1"});
	EXPECT_EQ(f.ask("time_left b 30 0"), "= ");
	t = Clock::now();
	EXPECT_EQ(f.ask("genmove b"), "= f5");
	reply = f.ask("genmove w");
	EXPECT_TRUE(legal_after("f5", reply.substr(2))) << reply;
	EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 5.0);
	EXPECT_EQ(f.quit(), 0);
}

TEST(Gtp, LogMirrorsTheBoardCommandsAndReplies)
{
	const std::string dir = make_temp_directory(), log = dir + "/gtp.log";
	const ProgramResult r = session("1 name\nplay w d3\nplay b d3\n", {"-ui-log-file", log});
	EXPECT_EQ(r.status, 0);
	const std::string text = read_file(log);
	for (const char* line : {"received: \"1 name\"\nsent> \"Vexo\"\n", "received: \"play w d3\"\nerror> \"wrong color\"\n",
	                         "received: \"play b d3\"\nsent> \"\"\n", "  ply  2 (59 empties)", "received: \"eof \"\nsent> \"\"\n"})
		EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
	EXPECT_EQ(text.rfind("  A B C D E F G H            BLACK", 0), 0u) << "the board before the first command";
}

TEST(Gtp, BadInputFailsAndTheLoopGoesOn)
{
	const std::string big(1 << 20, 'x');
	const struct {
		std::string line;
		std::string reply;
	} rows[] = {
	    {"frobnicate 3", "? unknown command"},
	    {"12 frobnicate", "? 12 unknown command"},
	    {big, "? unknown command"},
	    {"play", "? syntax error (wrong or missing color)"},
	    {"play purple d3", "? syntax error (wrong or missing color)"},
	    {"genmove", "? syntax error (wrong or missing color)"},
	    {"reg_genmove bl", "? syntax error (wrong or missing color)"},
	    {"time_left blackish 10 0", "? syntax error (wrong or missing color)"},
	    {"play b " + big, "? illegal move"},
	    {"play b", "? illegal move"},
	    {"play b a1", "? illegal move"},
	    {"play b d4", "? illegal move"},
	    {"play b d3x", "? illegal move"},
	    {"play b z9", "? illegal move"},
	    {"play b pass", "? illegal move"},
	    {"play w d3", "? wrong color"},
	    {"boardsize eight", "? syntax error"},
	    {"boardsize 8.5", "? unacceptable size"},
	    {"boardsize 99999999999999999999999", "? unacceptable size"},
	    {"komi six", "? syntax error"},
	    {"komi 6.5x", "? syntax error"},
	    {"komi nan", "? syntax error"},
	    {"komi", "? syntax error"},
	    {"time_settings 10 x 0", "? syntax error"},
	    {"time_settings 10 0", "? syntax error"},
	    {"time_left b ten 0", "? syntax error"},
	    {"time_left w 10", "? syntax error"},
	    {"set_game Go", "? unsupported game"},
	    {"loadsgf /nonexistent/g.sgf", "? Cannot open file /nonexistent/g.sgf"},
	    {"undo", "? cannot undo"},
	    {"99999999999999999999 name", "= 2147483647 Vexo"},
	};
	Engine e;
	const std::string start = position(e.ask("showboard"));
	for (const auto& row : rows) {
		const std::string what = row.line.substr(0, 60);
		EXPECT_EQ(e.ask(row.line), row.reply) << what;
		EXPECT_EQ(position(e.ask("showboard")), start) << what;
	}
	EXPECT_EQ(e.ask("1 name"), "= 1 Vexo");
	EXPECT_EQ(e.quit(), 0);
	EXPECT_EQ(e.errors().find("ERROR"), std::string::npos) << e.errors();
}

TEST(GtpReferee, VexoAgainstItselfFromFourOpenings)
{
	const std::string dir = make_temp_directory();
	const GtpSide vexo = {vexo_gtp(dir), {}, 0.0};
	for (const char* opening : {"f5d6c3d3c4", "f5f6e6f4e3", BLACK_PASSES, WHITE_PASSES}) {
		const GtpGameResult r = gtp_referee_game(vexo, vexo, opening, TIMEOUT_MS);
		expect_sound_game(r, opening);
		EXPECT_EQ(r.moves.rfind(opening, 0), 0u) << r.moves;
		EXPECT_EQ(r.refused_passes, 0) << "vexo takes every pass";
	}
}

TEST(GtpReferee, VexoAgainstItselfOnTheClock)
{
	const std::string dir = make_temp_directory();
	const GtpSide clocked = {vexo_gtp(dir), {"komi 0"}, 3.0};
	const GtpGameResult r = gtp_referee_game(clocked, clocked, "", TIMEOUT_MS);
	expect_sound_game(r, "three seconds a side");
	for (int c = 0; c < 2; ++c) EXPECT_LT(r.seconds[c], 4.5) << c;
	RecordProperty("clock_seconds", std::to_string(r.seconds[0]) + " " + std::to_string(r.seconds[1]));
}

TEST(GtpReferee, VexoAgainstGtpRhinoWithBothColours)
{
	const std::string rhino_program = find_program("gtp-rhino");
	if (rhino_program.empty()) GTEST_SKIP() << "gtp-rhino is not installed (Debian package grhino)";
	const std::string dir = make_temp_directory();
	const GtpSide vexo = {vexo_gtp(dir), {}, 0.0}, rhino = {{rhino_program, "-l", "2"}, {}, 0.0};
	int vexo_total = 0, refused = 0;
	for (const char* opening : OPENINGS) {
		const GtpGameResult a = gtp_referee_game(vexo, rhino, opening, TIMEOUT_MS);
		expect_sound_game(a, std::string(opening) + " vexo black");
		const GtpGameResult b = gtp_referee_game(rhino, vexo, opening, TIMEOUT_MS);
		expect_sound_game(b, std::string(opening) + " vexo white");
		vexo_total += a.score - b.score;
		refused += a.refused_passes + b.refused_passes;
		RecordProperty(*opening ? opening : "start", std::to_string(a.score) + " " + std::to_string(-b.score));
	}
	// After BLACK_PASSES with vexo black, gtp-rhino refuses "play b pass"
	// and passes on its own.
	EXPECT_GE(refused, 1);
	RecordProperty("vexo_disc_total", vexo_total);
}

TEST(GtpReferee, HungEngineIsKilledAndReported)
{
	// sleep reads nothing and answers nothing.
	const std::string dir = make_temp_directory();
	const GtpSide hung = {{"/bin/sleep", "60"}, {}, 0.0}, vexo = {vexo_gtp(dir), {}, 0.0};
	const auto t = Clock::now();
	const GtpGameResult r = gtp_referee_game(vexo, hung, "", 500);
	EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 10.0);
	EXPECT_TRUE(r.hung);
	EXPECT_FALSE(r.finished);
	EXPECT_NE(r.failure.find("white did not answer \"boardsize 8\""), std::string::npos) << r.failure;
	EXPECT_EQ(r.exit_status[0], -1);
	EXPECT_EQ(r.exit_status[1], -1);
}

TEST(GtpQuarry, QuarryPlaysAGameWithVexoOnBothSides)
{
	const std::string quarry = find_program("quarry"), dir = make_temp_directory();
	const std::vector<std::string> command = xvfb_command({"/bin/sh", dir + "/drive.sh", dir, quarry}, 90);
	if (quarry.empty() || command.empty() || find_program("xdotool").empty())
		GTEST_SKIP() << "quarry, xvfb-run or xdotool is not installed (Debian packages quarry, xvfb, xdotool)";
	std::ofstream(dir + "/.quarry") << quarry_config(dir);
	std::ofstream(dir + "/drive.sh") << QUARRY_SCRIPT;
	const ProgramResult r = run_program(command[0], std::vector<std::string>(command.begin() + 1, command.end()), dir);
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	std::vector<std::string> logs;
	for (const auto& f : std::filesystem::directory_iterator(dir))
		if (f.path().filename().string().rfind("vexo-", 0) == 0) logs.push_back(read_file(f.path().string()));
	ASSERT_EQ(logs.size(), 2u) << "one log per engine";
	int moves = 0;
	for (const std::string& log : logs) {
		EXPECT_NE(log.find("received: \"set_game Othello\"\nsent> \"\"\n"), std::string::npos) << log.substr(0, 2000);
		EXPECT_EQ(log.find("error>"), std::string::npos) << log;
		// Every genmove is answered with a square.
		for (size_t at = log.find("received: \"genmove "); at != std::string::npos; at = log.find("received: \"genmove ", at + 1)) {
			const size_t reply = log.find('\n', at) + 1;
			EXPECT_EQ(log.compare(reply, 7, "sent> \""), 0) << log.substr(at, 80);
			EXPECT_LT(string_to_coordinate(log.substr(reply + 7, 2).c_str()), 64) << log.substr(at, 80);
			++moves;
		}
	}
	EXPECT_GE(moves, 20);
}
