// The Cassio engine protocol as Cassio drives it: the engine as a child
// process, requests on its input, replies and information lines read back
// exactly; searches stopped and watched while they run; lines fed into the
// tables and found again.
#include "engine/board/board.h"
#include "tests/support/engine_process.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// Bound in milliseconds on every read and wait on the engine's output, so that a missing reply
// fails the test instead of hanging it.
const int TIMEOUT_MS = 60000;
// The starting position in Cassio's text: 64 squares, a space and the side to move, 66 characters
// in all. Information lines for a search on it begin with this text.
const std::string START = "---------------------------OX------XO--------------------------- X";
// FFO #40: black plays A2 and wins by 38 (20 empty squares).
const std::string FFO40 = "O--OOOOX-OOOOOOXOOXXOOOXOOXOOOXXOOOOOOXX---OOOOX----O--X-------- X";
// One information line, matched whole: position and side, best move, depth, the percent after @,
// and the two score bounds, each after a colour letter with an explicit sign and ".00". Then come
// the variation as squares run together, the node count, and a time in seconds with three
// decimals. Groups 1, 2, 3, 5 and 7 are the move, depth, percent, lower bound and upper bound that
// information() reads.
const std::regex INFORMATION(R"([-XO]{64} [XO], move ([A-Ha-h][1-8]|PA|pa), depth (\d+), @(\d+)%, )"
                             R"(([BW])([-+]\d+)\.00 <= v <= ([BW])([-+]\d+)\.00, ([A-Ha-h][1-8]|PA|pa)*, node \d+, time \d+\.\d{3})");

// A position reached by random play with this many empty squares, in
// Cassio's text, the side to move as black.
std::string position_with(int empties)
{
	// Positions are tried in the order random_positions gives them. The first one with exactly
	// that many empties, where the side to move is not forced to pass, is used.
	for (const Board& b : random_positions(200, 7)) {
		if (board_count_empties(&b) != empties || board_must_pass(&b)) continue;
		char text[80];
		// The side to move is written as black, whatever colour it had; text has room for the 66
		// characters and the terminator.
		board_to_string(&b, BLACK, text);
		return text;
	}
	// An empty string means no position matched; FollowCassioSolvesNearTheEnd checks for it before
	// starting the engine.
	return "";
}

std::string request(const std::string& text)
{
	// Every Cassio request carries this prefix; RepliesExactly shows that a line without it is
	// answered with "Unknown protocol".
	return "ENGINE-PROTOCOL " + text;
}

// Each test gets its own temporary directory and starts the engine itself through start(), so it
// can pass extra options first.
class Cassio : public ::testing::Test {
protected:
	std::string dir = make_temp_directory();
	std::unique_ptr<EngineProcess> engine;

	void start(const std::vector<std::string>& extra = {})
	{
		// The engine runs as a child process in the test's directory, with the Cassio protocol and
		// any extra options.
		engine = std::make_unique<EngineProcess>(vexo_protocol_command("-cassio", dir, extra), dir);
		ASSERT_TRUE(engine->running());
	}

	// The replies to a request up to its "ready.", that one included.
	std::vector<std::string> served(const std::string& line)
	{
		std::vector<std::string> seen;
		engine->send(line);
		// A timeout is reported, but the lines seen so far are still returned, so the caller's
		// size and content checks then fail on what did come.
		EXPECT_TRUE(engine->wait_for("ready.", TIMEOUT_MS, &seen)) << line;
		return seen;
	}

	// Sends one line and reads exactly n replies, whatever they are; with n = 0 it only sends.
	std::vector<std::string> replies(const std::string& line, size_t n)
	{
		engine->send(line);
		std::vector<std::string> seen(n);
		for (std::string& s : seen) EXPECT_TRUE(engine->read_line(&s, TIMEOUT_MS)) << line;
		return seen;
	}
};

// The fields of one information line; the bounds are in discs with their sign, so "B+38.00" gives
// 38.
struct Information {
	std::string move;
	int depth;
	int percent;
	int lower;
	int upper;
};

// Lines such as "ready." or "ok." do not match and leave info untouched. std::stoi accepts the
// leading "+" of a bound, so "+2" reads as 2.
bool information(const std::string& line, Information* info)
{
	std::smatch m;
	if (!std::regex_match(line, m, INFORMATION)) return false;
	*info = {m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[5]), std::stoi(m[7])};
	return true;
}

// Keeps the information lines of a reply in order and skips every other line.
std::vector<Information> informations(const std::vector<std::string>& lines)
{
	std::vector<Information> all;
	for (const std::string& l : lines) {
		Information info;
		if (information(l, &info)) all.push_back(info);
	}
	return all;
}

// Lines are compared whole, so a line that goes on after the expected text does not count;
// SamePositionAgainUsesAspiration uses a prefix test for that case.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
	for (const std::string& l : lines)
		if (l == line) return true;
	return false;
}

// Each case's replies are read one by one and compared in order; the closing "init" shows that no
// extra line followed the last case.
TEST_F(Cassio, RepliesExactly)
{
	// "~" stands for one information line or more.
	const struct {
		std::string line;
		std::vector<std::string> replies;
	} cases[] = {
	    {request("init"), {"ready."}},
	    {request("get-version"), {"version: Vexo 4.4.6", "ready."}},
	    {"hello world", {"ERROR: Unknown protocol \"hello world\""}},
	    {"", {"ready."}},
	    {request("frobnicate now"), {"ERROR: unknown command frobnicate"}},
	    {request("new-position"), {"ready."}},
	    {request("get-search-infos"), {"ready."}},
	    {request("stop"), {"ready."}},
	    {request("midgame-search zz"), {"ERROR: midgame-search cannot parse position.", "ready."}},
	    {request("midgame-search " + START + " x"), {"ERROR: midgame-search cannot parse alpha.", "ready."}},
	    {request("midgame-search " + START + " 0 y"), {"ERROR: midgame_search cannot parse beta.", "ready."}},
	    {request("midgame-search " + START + " 0 1 z"), {"ERROR: midgame_search cannot parse depth.", "ready."}},
	    {request("midgame-search " + START + " -64 64 2 p"), {"ERROR: midgame_search cannot parse precision.", "~", "ready."}},
	    {request("endgame-search " + FFO40.substr(0, 40)), {"ERROR: endgame_search cannot parse position.", "ready."}},
	    {request("endgame-search " + FFO40 + " 1.5"), {"ERROR: endgame_search cannot parse beta.", "ready."}},
	    {request("endgame-search " + FFO40 + " a"), {"ERROR: endgame_search cannot parse alpha.", "ready."}},
	    {request("endgame-search " + FFO40 + " 0 b"), {"ERROR: endgame_search cannot parse beta.", "ready."}},
	    {request("feed-hash nothing"), {"Error: in feed-hash, Vexo cannot parse position."}},
	    {request("feed-hash " + START + " l"), {"Error: in feed-hash, Vexo cannot parse lower."}},
	    {request("feed-hash " + START + " 1 u"), {"Error: in feed-hash, Vexo cannot parse upper."}},
	    {request("feed-hash " + START + " 1 2 d"), {"Error: in feed-hash, Vexo cannot parse depth."}},
	    {request("feed-hash " + START + " 1 2 3 p"), {"Error: in feed-hash, Vexo cannot parse precision."}},
	};
	start();
	for (const auto& c : cases) {
		engine->send(c.line);
		std::string got;
		for (size_t i = 0; i < c.replies.size(); ++i) {
			ASSERT_TRUE(engine->read_line(&got, TIMEOUT_MS)) << c.line;
			// A "~" entry takes the line just read, which must be an information line, and reads
			// on until a line that is not one. It then steps past "~" so that this line is
			// compared with the next entry. With {"ERROR...", "~", "ready."}, the error is
			// checked, the information lines are skipped, and "ready." is compared with the third
			// entry.
			if (c.replies[i] == "~") {
				EXPECT_TRUE(std::regex_match(got, INFORMATION)) << c.line << "\n" << got;
				while (std::regex_match(got, INFORMATION)) ASSERT_TRUE(engine->read_line(&got, TIMEOUT_MS));
				++i;
			}
			EXPECT_EQ(got, c.replies[i]) << c.line;
		}
	}
	// Nothing more came than what was expected: the next reply is this one.
	EXPECT_EQ(replies(request("init"), 1), std::vector<std::string>{"ready."});
	// quit returns the child's exit status; a clean end gives 0.
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
}

TEST_F(Cassio, MidgameSearchSendsInformationLinesInItsWindow)
{
	start();
	const struct {
		std::string window;
		int alpha, beta;
	} cases[] = {{"-64 64", -64, 64}, {"-1.5 2.5", -2, 3}, {"10 5", 10, 11}};
	for (const auto& c : cases) {
		// A new position list before each window, so every case deepens from scratch instead of
		// reusing the previous case's search.
		ASSERT_EQ(served(request("new-position")), std::vector<std::string>{"ready."});
		const std::vector<std::string> seen = served(request("midgame-search " + START + " " + c.window + " 8 100"));
		ASSERT_GE(seen.size(), 2u) << c.window;
		for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_TRUE(std::regex_match(seen[i], INFORMATION)) << seen[i];
		Information last;
		// The last line is "ready.", so the line before it is the final information line.
		ASSERT_TRUE(information(seen[seen.size() - 2], &last));
		// The first line starts with START and ", move ": 66 + 7 = 73 characters.
		EXPECT_EQ(seen.front().substr(0, 73), START + ", move ");
		EXPECT_EQ(last.depth, 8);
		EXPECT_EQ(last.percent, 100);
		// A score inside the window is exact; outside, the bound it failed on.
		if (last.lower == last.upper) EXPECT_TRUE(c.alpha < last.lower && last.lower < c.beta) << c.window;
		else EXPECT_TRUE(last.upper <= c.alpha || last.lower >= c.beta) << c.window << " " << last.lower << " " << last.upper;
	}
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
	// The warning goes to the engine's error output and comes from the "10 5" case, where beta 5
	// is raised to alpha + 1 = 11.
	EXPECT_NE(engine->errors().find("WARNING: beta = 5 is out of range. Set to 11"), std::string::npos);
}

TEST_F(Cassio, EndgameSearchSolvesExactly)
{
	start();
	// Full window and precision 100: a solve of all 20 empties, expected to end at depth 20 with
	// both bounds at 38.
	const std::vector<std::string> seen = served(request("endgame-search " + FFO40 + " -64 64 100"));
	Information last;
	ASSERT_GE(seen.size(), 2u);
	ASSERT_TRUE(information(seen[seen.size() - 2], &last)) << seen[seen.size() - 2];
	EXPECT_EQ(last.move, "A2");
	EXPECT_EQ(last.depth, 20);
	EXPECT_EQ(last.percent, 100);
	EXPECT_EQ(last.lower, 38);
	EXPECT_EQ(last.upper, 38);
	// Asked again, the tables know the answer or the aspiration search finds
	// it again.
	const std::vector<std::string> again = served(request("endgame-search " + FFO40 + " -64 64 100"));
	ASSERT_GE(again.size(), 2u);
	ASSERT_TRUE(information(again[again.size() - 2], &last));
	EXPECT_EQ(last.move, "A2");
	EXPECT_EQ(last.lower, 38);
	EXPECT_EQ(last.upper, 38);
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
}

TEST_F(Cassio, LongSearchAnswersWhileRunningAndStops)
{
	start();
	// 50 empty squares: no solve ends in the test's time.
	const std::string board = position_with(50);
	engine->send(request("endgame-search " + board + " -64 64 100"));
	std::string line;
	// Waits for the first information line of this search; on failure the engine's error output is
	// shown.
	ASSERT_TRUE(engine->wait_for(board + ", move", TIMEOUT_MS)) << engine->errors();
	// Asked while the search runs, the engine sends a line with a node count; the lines read while
	// waiting for it are not kept.
	engine->send(request("get-search-infos"));
	ASSERT_TRUE(engine->wait_for("node ", TIMEOUT_MS, nullptr));
	// An empty line during a search is answered with "ok.", where an idle engine answers "ready.";
	// anything before it may only be information lines.
	engine->send("");
	std::vector<std::string> seen;
	ASSERT_TRUE(engine->wait_for("ok.", TIMEOUT_MS, &seen));
	for (const std::string& s : seen) EXPECT_TRUE(s == "ok." || std::regex_match(s, INFORMATION)) << s;
	// The time from sending "stop" to the engine's "ready." is printed, not checked.
	const auto asked = std::chrono::steady_clock::now();
	engine->send(request("stop"));
	ASSERT_TRUE(engine->wait_for("ready.", TIMEOUT_MS));
	const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
	std::printf("[ stop latency %.3f ms ]\n", ms);
	// Stopped, the engine serves the next request at once.
	EXPECT_EQ(served(request("init")), std::vector<std::string>{"ready."});
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
}

TEST_F(Cassio, FedLineIsFound)
{
	start();
	// C4 is no better than the other first moves: only the fed line makes
	// it the answer, from the tables, without a search.
	EXPECT_EQ(replies(request("feed-hash " + START + " 2 64 20 100 C4 c3 D3"), 0).size(), 0u);
	// The window 1 2 lies at or below the fed lower bound 2, so the first information line reports
	// C4 with a lower bound of 2.
	const std::vector<std::string> seen = served(request("midgame-search " + START + " 1 2 10 100"));
	ASSERT_GE(seen.size(), 2u);
	Information first;
	ASSERT_TRUE(information(seen.front(), &first)) << seen.front();
	EXPECT_EQ(first.move, "C4");
	EXPECT_EQ(first.lower, 2);
	// After the fed move, the line goes on as fed.
	EXPECT_NE(seen.front().find(", C4c3D3, node"), std::string::npos) << seen.front();
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
}

TEST_F(Cassio, SamePositionAgainUsesAspiration)
{
	start({"-debug-cassio"});
	// With -debug-cassio, the engine adds DEBUG lines to its replies, which served() collects up
	// to "ready.".
	const std::vector<std::string> first = served(request("midgame-search " + START + " -64 64 4 100"));
	EXPECT_TRUE(contains(first, "DEBUG: iterative deepening."));
	// The same position again, deeper: expected to start from the previous result with an
	// aspiration window instead of deepening from the start.
	const std::vector<std::string> second = served(request("midgame-search " + START + " -64 64 6 100"));
	EXPECT_TRUE(contains(second, "DEBUG: aspiration search."));
	EXPECT_FALSE(contains(second, "DEBUG: iterative deepening."));
	// A new position list forgets it: deepening again.
	served(request("new-position"));
	EXPECT_TRUE(contains(served(request("midgame-search " + START + " -64 64 8 100")), "DEBUG: iterative deepening."));
	// The tables decide the same request: skipped.
	const std::vector<std::string> skipped = served(request("midgame-search " + START + " -64 64 6 100"));
	bool skip = false;
	// rfind at position 0 tests whether the line starts with that text, since the debug line goes
	// on after it.
	for (const std::string& s : skipped) skip |= s.rfind("DEBUG: Vexo skips the search.", 0) == 0;
	EXPECT_TRUE(skip);
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
}

TEST_F(Cassio, FollowCassioSolvesNearTheEnd)
{
	const std::string board = position_with(23);
	ASSERT_FALSE(board.empty());
	start({"-follow-cassio"});
	// Depth 20 is asked on 23 empties; with -follow-cassio, the test expects the engine to reach
	// depth 23, a full solve.
	engine->send(request("midgame-search " + board + " -64 64 20 100"));
	std::vector<std::string> seen;
	ASSERT_TRUE(engine->wait_for(board + ", move", TIMEOUT_MS, &seen));
	int deepest = 0;
	// Reads until an information line reaches depth 23 or the search ends with "ready.". Every
	// line is kept, so the percent check also covers the lines read by wait_for.
	for (std::string line; deepest < 23 && engine->read_line(&line, TIMEOUT_MS);) {
		seen.push_back(line);
		Information info;
		if (information(line, &info)) deepest = std::max(deepest, info.depth);
		if (line == "ready.") break;
	}
	EXPECT_EQ(deepest, 23);
	// Every information line, the solve's included, carries 73 as its percent.
	for (const Information& info : informations(seen)) EXPECT_EQ(info.percent, 73);
	// The search may still be going after depth 23 was seen; stop ends it before quitting.
	engine->send(request("stop"));
	ASSERT_TRUE(engine->wait_for("ready.", TIMEOUT_MS));
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);
}

TEST_F(Cassio, QuitAndEndOfInputSayByeBye)
{
	start();
	EXPECT_EQ(served(request("init")), std::vector<std::string>{"ready."});
	// quit is answered with "bye bye." before the child exits with status 0.
	engine->send(request("quit"));
	std::string line;
	ASSERT_TRUE(engine->read_line(&line, TIMEOUT_MS));
	EXPECT_EQ(line, "bye bye.");
	EXPECT_EQ(engine->quit(TIMEOUT_MS), 0);

	// The second run gets its whole input at once and then end of input, with no quit. It must
	// still answer both requests and say "bye bye.".
	const std::string input = request("init") + "\n" + request("get-version") + "\n";
	const std::vector<std::string> command = vexo_protocol_command("-cassio", dir);
	const ProgramResult r = run_program(command[0], std::vector<std::string>(command.begin() + 1, command.end()), dir, input);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "ready.\nversion: Vexo 4.4.6\nready.\nbye bye.\n");
}

} // namespace
