// The GGS client against the test server: the login dialogue, whole
// matches (synchro ones too) played with legal moves within the clocks,
// games stored in the book, the loop and delay requests, a server that
// drops the connection or sends garbage, and the option errors that end
// the client at once.
#include "engine/board/get_moves.h"
#include "engine/protocols/ggs_message.h"
#include "tests/support/engine_process.h"
#include "tests/support/ggs_server.h"
#include "tests/test_support.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Bound in milliseconds on each wait for the client or the test server.
const int TIMEOUT_MS = 20000;
const char* const LOGIN = "vexo";
// The log test looks for this exact text in the client's log to check that it is never written
// there.
const char* const PASSWORD = "s3cret!pw";

std::vector<std::string> ggs_options(int port, const std::vector<std::string>& extra = {})
{
	// Level 2 keeps each move's search shallow, and pondering off keeps the client from searching
	// in the opponent's time; extra options go after these.
	std::vector<std::string> o = {"-ggs-host", "127.0.0.1", "-ggs-port", std::to_string(port), "-ggs-login", LOGIN,
	                              "-ggs-password", PASSWORD, "-level", "2", "-ponder", "off"};
	o.insert(o.end(), extra.begin(), extra.end());
	return o;
}

// Members are built in order, so the directory and the listening server exist before connect()
// starts the client. They are destroyed in reverse, so the client goes before the server.
struct Session {
	std::string dir = make_temp_directory();
	GgsServer server;
	std::unique_ptr<EngineProcess> client;
};

// A client started against a fresh server and logged in.
std::unique_ptr<Session> connect(const std::vector<std::string>& extra = {})
{
	auto s = std::make_unique<Session>();
	s->client = std::make_unique<EngineProcess>(vexo_protocol_command("-ggs", s->dir, ggs_options(s->server.port(), extra)), s->dir);
	// The client connects on its own; the server accepts it and then goes through the login
	// dialogue. Failures are reported, but the session is still returned.
	EXPECT_TRUE(s->server.accept(TIMEOUT_MS));
	EXPECT_TRUE(s->server.login(LOGIN, PASSWORD, TIMEOUT_MS));
	return s;
}

// A match played out while the client's output is read, so that the
// client never waits on a full pipe; `output` gets that output.
GgsServer::MatchEnd play(Session* s, const std::string& id, bool synchro, bool client_black, int max_moves,
                         std::vector<std::string>* output = nullptr)
{
	// play_match blocks until the match ends, so it runs on another thread while this one drains
	// the client's output. The captured references stay valid because get() is reached before play
	// returns.
	auto match = std::async(std::launch::async, [&] {
		// The clock string is main time/increment/extension, as ParsesClocksGameTypesAndDelays
		// reads it: 30 seconds of main time and nothing more.
		return s->server.play_match(LOGIN, id, synchro, client_black, max_moves, "0:30/0:00/0:00", 40000);
	});
	std::string line;
	// Polled without waiting; each read waits at most 50 ms, so the loop sees the match's end
	// shortly after it comes.
	while (match.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
		if (s->client->read_line(&line, 50) && output) output->push_back(line);
	return match.get();
}

bool game_over(const GgsServer::Game& g)
{
	return board_is_game_over(&g.board);
}

double seconds_since(Clock::time_point t)
{
	return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace

TEST(GgsClient, LogsInWithTheSevenSetUpLinesAndMasksThePasswordInItsLog)
{
	auto s = connect({"-ggs-log-file", "ggs.log"});
	// quit ends the client, and its last line to the server must be "quit".
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
	// The client may be gone before the server's reader has taken its last line.
	EXPECT_TRUE(s->server.expect("quit", TIMEOUT_MS));
	const auto lines = s->server.received();
	// The login, the password, the set-up lines and the final quit must stand at fixed places
	// among at least fifteen lines.
	ASSERT_GE(lines.size(), 15u);
	EXPECT_EQ(lines[0], LOGIN);
	EXPECT_EQ(lines[1], PASSWORD);
	EXPECT_EQ(lines[7], "chann + .vexo");
	EXPECT_EQ(lines[8], "tell .vexo Hello!");
	EXPECT_EQ(lines[13], "tell /os open 1");
	EXPECT_EQ(lines[lines.size() - 1], "quit");
	const std::string log = read_file(s->dir + "/ggs.log");
	// The log marks lines going out with " ==> " and lines coming in with " <== ": the login goes
	// out, and the password prompt comes in.
	EXPECT_NE(log.find(" ==> vexo"), std::string::npos) << log;
	EXPECT_NE(log.find(" <== : Enter your password."), std::string::npos) << log;
	EXPECT_EQ(log.find(PASSWORD), std::string::npos) << "the password is masked in the log";
}

TEST(GgsClient, PlaysANormalMatchToTheEndWithLegalMovesWithinTheClock)
{
	auto s = connect();
	// Match ".1" is not synchro, puts the client on white (client_black false) and allows at most
	// 80 moves; the server checks each move and times the client.
	const auto end = play(s.get(), ".1", false, false, 80);
	ASSERT_TRUE(end.finished) << s->client->errors();
	const auto& g = end.games[0];
	EXPECT_FALSE(g.client_illegal);
	EXPECT_TRUE(game_over(g));
	// The client's total thinking time stays under its 30-second main time.
	EXPECT_LT(g.client_ms, 30000);
	// After the match, the client offers itself again.
	EXPECT_TRUE(s->server.expect("tell /os open 1", TIMEOUT_MS)) << "open again after the match";
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
}

TEST(GgsClient, PlaysBothGamesOfASynchroMatch)
{
	// Two tasks, so that each board of the synchro match can get one.
	auto s = connect({"-n", "2"});
	std::vector<std::string> output;
	// A synchro match with client_black set; output keeps the client's lines for the check on the
	// split message.
	const auto end = play(s.get(), ".2", true, true, 80, &output);
	ASSERT_TRUE(end.finished) << s->client->errors();
	ASSERT_EQ(end.games.size(), 2u);
	for (const auto& g : end.games) {
		EXPECT_FALSE(g.client_illegal);
		EXPECT_TRUE(game_over(g));
	}
	EXPECT_NE(end.games[0].moves, end.games[1].moves);
	// The client prints this line when it divides its two tasks between the two games.
	EXPECT_NE(std::find(output.begin(), output.end(), "<split single 2 tasks search into two 1 task searches>"), output.end());
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
}

TEST(GgsClient, StoresAFinishedMatchInTheBook)
{
	// s0 is used only for a fresh directory, apart from the client's, to hold the book.
	auto s0 = std::make_unique<Session>();
	const std::string book = s0->dir + "/book.dat";
	auto s = connect({"-book-file", book});
	// At most eight moves keeps the stored game short.
	const auto end = play(s.get(), ".3", false, true, 8);
	ASSERT_TRUE(end.finished);
	EXPECT_TRUE(s->server.expect("tell /os open 1", TIMEOUT_MS));
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
	// Both the book file and its ".store" companion must be non-empty after the client quits.
	EXPECT_FALSE(read_file(book + ".store").empty()) << s->client->errors();
	EXPECT_FALSE(read_file(book).empty());
}

TEST(GgsClient, LoopRepeatsTheRequestAfterEachMatch)
{
	auto s = connect();
	// "loop" with a count and a request: the client sends the request at once, and the server must
	// see it again after the match.
	s->client->send("loop 2 tell /os start 8 opp");
	ASSERT_TRUE(s->server.expect("tell /os start 8 opp", TIMEOUT_MS));
	ASSERT_TRUE(play(s.get(), ".4", false, true, 4).finished);
	const auto t = Clock::now();
	// The repeat is timed from the match's end and must come more than 8 seconds after it.
	ASSERT_TRUE(s->server.expect("tell /os start 8 opp", TIMEOUT_MS));
	EXPECT_GT(seconds_since(t), 8.0);
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
}

TEST(GgsClient, ServerDelayMakesTheClientRetryItsRequest)
{
	auto s = connect();
	s->client->send("tell /os start 8 opp");
	ASSERT_TRUE(s->server.expect("tell /os start 8 opp", TIMEOUT_MS));
	const auto t = Clock::now();
	// The refusal names a 2-second delay, which ggs_parse_delay reads as 2. The retry must come
	// more than 1.5 seconds after t, which is taken before the message is sent.
	s->server.send("opp: Sorry, i will accept new games in 2 seconds.\n");
	ASSERT_TRUE(s->server.expect("tell /os start 8 opp", TIMEOUT_MS));
	EXPECT_GT(seconds_since(t), 1.5);
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
}

TEST(GgsClient, RunsAnOperatorsCommandButNoOneElses)
{
	// The admins option is a comma-separated list of names whose tells are carried out.
	auto s = connect({"-ggs-admins", "owner,mburo"});
	// The first sender's name only starts with a listed name and is ignored. The second is listed
	// exactly, so its "open 0" is sent on.
	s->server.send("mburox: tell /os resign .1\nmburo: tell /os open 0\n");
	std::string line;
	// The first line the server gets that starts with "tell /os" must be the listed sender's
	// command, not the resign.
	ASSERT_TRUE(s->server.expect("tell /os", TIMEOUT_MS, &line));
	EXPECT_EQ(line, "tell /os open 0");
	// The client reports back to the sender that the command was processed.
	EXPECT_TRUE(s->server.expect("tell mburo command processed", TIMEOUT_MS));
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
}

TEST(GgsClient, DroppedConnectionEndsTheClientWithAMessage)
{
	auto s = connect();
	const auto t = Clock::now();
	// The server closes the connection while the client idles after login.
	s->server.disconnect();
	ASSERT_TRUE(s->client->wait_for("[GGS connection closed by the server]", TIMEOUT_MS));
	std::string line;
	// Drains the client's output until it ends or a read times out.
	while (s->client->read_line(&line, TIMEOUT_MS)) {
	}
	// The message and the end of output must both come within 5 seconds of the drop.
	EXPECT_LT(seconds_since(t), 5.0);
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
}

TEST(GgsClient, BadNetworkInputIsSkippedAndPlayGoesOn)
{
	auto s = connect({"-ggs-log-file", "ggs.log"});
	GgsServer::Game g;
	g.id = ".5";
	board_init(&g.board);
	g.initial = g.board;
	std::string board = GgsServer::board_message(g, true, LOGIN, "opp", "0:30/0:00/0:00");
	// Half of a board message, cut mid-line.
	std::string truncated = board.substr(0, board.size() / 2);
	std::string bad_squares = board;
	// One character in the row after "| 4 " becomes '#', which is no square content.
	bad_squares[bad_squares.find("| 4 ") + 4] = '#';
	std::string absurd = board;
	// The 14-character clock is replaced by one with an oversized time, a negative increment and
	// an unreadable extension.
	absurd.replace(absurd.find("0:30/0:00/0:00"), 14, "99999999999:99/-5/x,N");
	std::string junk;
	// A fixed-seed linear congruential generator gives the same 5000 junk bytes on each run; each
	// byte is bits 16 to 23 of the state.
	unsigned x = 12345;
	for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 16));
	// The junk follows the bad board on the same line, with no newline between them.
	s->server.send(truncated + "\n" + "/os: update\n|\n|\n" + bad_squares + junk + "\n");
	// The batch holds a match announcement in an odd form, a "- match" without an id, and a "|"
	// line with no header line before it.
	s->server.send("/os: + match .5 vexo (x) opp\n/os: - match\n|junk without a head\n");
	// One line of 1 << 20 = 1,048,576 bytes.
	s->server.send(std::string(1 << 20, 'A') + "\n");
	s->server.send(absurd);
	// Still alive and playing: a fresh match goes to its end.
	const auto end = play(s.get(), ".6", false, true, 10);
	EXPECT_TRUE(end.finished) << s->client->errors();
	EXPECT_FALSE(end.games[0].client_illegal);
	EXPECT_EQ(s->client->quit(TIMEOUT_MS), 0);
	// The log must record that something was dropped.
	EXPECT_NE(read_file(s->dir + "/ggs.log").find("dropped"), std::string::npos);
}

TEST(GgsClientOptions, MissingHostLongLoginAndRefusedPortEndAtOnce)
{
	const std::string dir = make_temp_directory();
	// Each run gets only its own options, has no server to reach, and must end within 8 seconds.
	auto run = [&](const std::vector<std::string>& extra) {
		auto command = vexo_protocol_command("-ggs", dir, extra);
		const std::vector<std::string> args(command.begin() + 1, command.end());
		const auto t = Clock::now();
		ProgramResult r = run_program(command[0], args, dir);
		EXPECT_LT(seconds_since(t), 8.0);
		return r;
	};
	// No -ggs-host is given.
	ProgramResult r = run({"-ggs-port", "1", "-ggs-login", "a", "-ggs-password", "b"});
	EXPECT_NE(r.status, 0);
	EXPECT_NE(r.err.find("Unknown GGS host"), std::string::npos) << r.err;
	// An 11-character login is refused before any connection.
	r = run({"-ggs-host", "127.0.0.1", "-ggs-port", "1", "-ggs-login", "muchtoolong", "-ggs-password", "b"});
	EXPECT_NE(r.status, 0);
	EXPECT_NE(r.err.find("Bad GGS login muchtoolong (too much characters)"), std::string::npos) << r.err;

	// A port nobody listens on: bound, then closed.
	const int s = socket(AF_INET, SOCK_STREAM, 0);
	// Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back.
	// The socket is closed without listening, so a connect to that port is refused.
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof a;
	ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
	getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
	close(s);
	const std::string port = std::to_string(ntohs(a.sin_port));
	r = run({"-ggs-host", "127.0.0.1", "-ggs-port", port, "-ggs-login", "vexo", "-ggs-password", "b"});
	EXPECT_NE(r.status, 0);
	EXPECT_NE(r.err.find("Could not connect to 127.0.0.1 " + port), std::string::npos) << r.err;
	// The .invalid top-level domain is reserved and never resolves, so the lookup fails.
	r = run({"-ggs-host", "no-such-host.invalid", "-ggs-port", "5000", "-ggs-login", "vexo", "-ggs-password", "b"});
	EXPECT_NE(r.status, 0);
	EXPECT_NE(r.err.find("Could not connect to no-such-host.invalid"), std::string::npos) << r.err;
}

TEST(GgsMessage, AssemblesMessagesAndDropsOverlongLines)
{
	GGSAssembler a;
	std::vector<std::string> m;
	auto append = [&](const std::string& text) { return a.append(text.data(), text.size()); };
	// The "\r" before "\n" is dropped from the line, and the trailing "|" leaves a line
	// unfinished.
	EXPECT_TRUE(append("/os: join .1 8 K?\r\n|0 move(s)\n|"));
	EXPECT_FALSE(a.take(&m)) << "a line beginning with | is still on its way";
	// "READY" does not start with "|", so it ends the first message and begins a message of its
	// own.
	append("  0: --\nREADY\n");
	ASSERT_TRUE(a.take(&m));
	EXPECT_EQ(m, (std::vector<std::string>{"/os: join .1 8 K?", "|0 move(s)", "|  0: --"}));
	ASSERT_TRUE(a.take(&m));
	EXPECT_EQ(m, std::vector<std::string>{"READY"});
	const std::string huge(GGS_LINE_MAX + 10, 'x');
	// The first append of an overlong line reports it with false; later pieces of the same line
	// are dropped, and append returns true.
	EXPECT_FALSE(append(huge));
	EXPECT_TRUE(append(huge)) << "the rest of the line goes without a word";
	// The newline ends the dropped line, so the next message holds only "ALERT".
	append("\nALERT\n");
	ASSERT_TRUE(a.take(&m));
	EXPECT_EQ(m, std::vector<std::string>{"ALERT"});
}

TEST(GgsMessage, ParsesClocksGameTypesAndDelays)
{
	GGSClock c;
	// Main time 14:30 is 14 × 60 + 30 = 870 s, or 870000 ms, and the ",N5" after it leaves that
	// value unchanged. 0:10 and 2:00 give 10000 and 120000 ms.
	ASSERT_TRUE(ggs_parse_clock("14:30,N5/0:10/2:00", &c));
	EXPECT_EQ(c.time, 870000);
	EXPECT_EQ(c.increment, 10000);
	EXPECT_EQ(c.extension, 120000);
	EXPECT_FALSE(ggs_parse_clock("x/1/2", &c));
	// "s" sets synchro, 8 the board size and "r20" random with 20 discs; anti stays false.
	const GGSGameType t = ggs_parse_game_type("s8r20");
	EXPECT_TRUE(t.synchro);
	EXPECT_TRUE(t.random);
	EXPECT_EQ(t.n_random, 20);
	EXPECT_EQ(t.size, 8);
	EXPECT_FALSE(t.anti);
	EXPECT_EQ(ggs_parse_delay("opp: Sorry, i will accept new games in 42 seconds."), 42);
	// With the number missing, the parser falls back to 300 seconds; a line that is no refusal
	// gives -1.
	EXPECT_EQ(ggs_parse_delay("opp: Sorry, i will accept new games in"), 300);
	EXPECT_EQ(ggs_parse_delay("hello"), -1);
}
