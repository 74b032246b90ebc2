// The NBoard protocol as a graphical board drives it: whole games between
// two engines through the referee, the book's moves and hints, learning,
// a ping during a long search, passes, and bad input that leaves the
// position as it was.
#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/book/book_file.h"
#include "tests/support/nboard_referee.h"
#include "tests/test_support.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Sixty seconds, given in milliseconds, for each wait on an engine or a referee game.
const int TIMEOUT_MS = 60000;
// Three five-move openings, all beginning with f5, from which the referee games are started.
const char* const OPENINGS[] = {"f5d6c3d3c4", "f5f6e6f4e3", "f5f4e3f6d3"};
// Black has no move after these eight moves; white has.
const char* const BLACK_PASSES = "d3c3b3b2f5a3a1c1";

// Measures on the steady clock, so a change to the wall clock during a test cannot shorten or
// stretch the measured time.
double ms_since(Clock::time_point t)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string lower(std::string s)
{
	// Each char goes through unsigned char before std::tolower, because passing a negative char
	// value to tolower is undefined.
	for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

// The lines of a "hint" up to its closing status line.
std::vector<std::string> hint(EngineProcess& e, int n)
{
	std::vector<std::string> seen;
	// The reply is read up to the waiting status line, so the hint's lines and whatever the engine
	// sends before them all end up in the returned vector.
	e.send("hint " + std::to_string(n));
	e.wait_for("status Vexo is waiting", TIMEOUT_MS, &seen);
	return seen;
}

// The first moves of the hint lines, in lower case.
std::set<std::string> hinted_moves(const std::vector<std::string>& lines)
{
	// As a set, a square that appears on both a book line and a search line is counted once, so
	// the result compares directly with legal_moves.
	std::set<std::string> moves;
	for (const std::string& l : lines) {
		// The square is the two characters after "search " (7 characters) or after "book " (5
		// characters); it is lowered because the engine writes squares in capitals.
		if (l.rfind("search ", 0) == 0) moves.insert(lower(l.substr(7, 2)));
		if (l.rfind("book ", 0) == 0) moves.insert(lower(l.substr(5, 2)));
	}
	return moves;
}

std::set<std::string> legal_moves(const std::string& moves)
{
	Board b;
	int colour;
	nboard_play_moves(moves, &b, &colour);
	std::set<std::string> legal;
	// Visits each set bit of the mobility mask once, because m &= m - 1 clears the lowest set bit:
	// 0b1010 becomes 0b1000 and then 0. A side without a move gives an empty set.
	for (u64 m = get_moves(b.player, b.opponent); m; m &= m - 1) {
		char text[4];
		legal.insert(move_to_string(first_bit(m), WHITE, text));
	}
	return legal;
}

int count(const std::string& text, const std::string& what)
{
	int n = 0;
	// The next search starts one character after the last match, so overlapping matches count:
	// "aa" is found twice in "aaa".
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
	return n;
}

// An engine set up as a board program starts one: version, level, game.
std::unique_ptr<EngineProcess> start(const std::string& dir, int level, const std::string& moves,
                                    const std::vector<std::string>& extra = {})
{
	// The commands are only written, not answered here; callers sync with a ping before reading,
	// so the engine has handled the setup first. "nboard 2" is sent first, before any "set"
	// command.
	auto e = std::make_unique<EngineProcess>(vexo_protocol_command("-nboard", dir, extra), dir);
	e->send("nboard 2");
	e->send("set depth " + std::to_string(level));
	e->send("set game " + nboard_ggf(moves));
	return e;
}

} // namespace

// The name reported carries the depth just set (Vexo12); "nboard 2" and "set contempt 0" add no
// line of their own before the pong.
TEST(NBoard, HandshakeNameContemptAndPong)
{
	const std::string dir = make_temp_directory();
	EngineProcess e(vexo_protocol_command("-nboard", dir), dir);
	e.send("nboard 2");
	e.send("set contempt 0");
	e.send("set depth 12");
	std::vector<std::string> seen;
	ASSERT_TRUE(e.sync(7, TIMEOUT_MS, &seen));
	EXPECT_EQ(seen, (std::vector<std::string>{"set myname Vexo12", "pong 7"}));
	EXPECT_EQ(e.quit(TIMEOUT_MS), 0);
	EXPECT_EQ(e.errors().find("Error"), std::string::npos) << e.errors();
}

TEST(NBoard, GoRepliesMoveEvalAndTimeBetweenStatusLines)
{
	const std::string dir = make_temp_directory();
	auto e = start(dir, 4, "f5d6c3");
	std::vector<std::string> seen;
	// The ping drains the setup output, so the lines collected after "go" begin with the search.
	ASSERT_TRUE(e->sync(1, TIMEOUT_MS));
	e->send("go");
	ASSERT_TRUE(e->wait_for("status Vexo is waiting", TIMEOUT_MS, &seen));
	ASSERT_GE(seen.size(), 4u);
	EXPECT_EQ(seen.front(), "status Vexo is thinking");
	// The expected order is: thinking status first, then nodestats, then the "===" move, then the
	// waiting status last.
	EXPECT_EQ(seen[seen.size() - 3].rfind("nodestats ", 0), 0u) << seen[seen.size() - 3];
	const std::string reply = seen[seen.size() - 2];
	ASSERT_EQ(reply.rfind("=== ", 0), 0u) << reply;
	// "=== D3/-1.00/0.0": the move in capitals, then the score and the time.
	EXPECT_TRUE(std::isupper(static_cast<unsigned char>(reply[4]))) << reply;
	// The slash at index 6 follows a two-character square; exactly two slashes split the reply
	// into move, score and time.
	EXPECT_EQ(reply[6], '/') << reply;
	EXPECT_EQ(count(reply, "/"), 2) << reply;
	// After f5d6c3 it is white to move, so the reply must be one of white's legal squares.
	EXPECT_EQ(legal_moves("f5d6c3").count(lower(reply.substr(4, 2))), 1u) << reply;
	EXPECT_EQ(e->quit(TIMEOUT_MS), 0);
}

TEST(NBoardReferee, LevelOneGamesFromThreeOpenings)
{
	const std::string dir = make_temp_directory();
	for (const char* opening : OPENINGS) {
		// Every game uses the same side twice: two level-one engines built from the same command
		// line.
		const NBoardSide one = {vexo_protocol_command("-nboard", dir), 1};
		const NBoardGameResult r = nboard_referee_game(one, one, opening, TIMEOUT_MS);
		expect_sound_game(r, opening);
		EXPECT_EQ(r.moves.rfind(opening, 0), 0u) << r.moves;
	}
}

TEST(NBoardReferee, LevelEightAgainstLevelOneWithBothColours)
{
	const std::string dir = make_temp_directory();
	const NBoardSide one = {vexo_protocol_command("-nboard", dir), 1}, eight = {vexo_protocol_command("-nboard", dir), 8};
	int eight_total = 0;
	for (const char* opening : OPENINGS) {
		const NBoardGameResult a = nboard_referee_game(eight, one, opening, TIMEOUT_MS);
		expect_sound_game(a, std::string(opening) + " level 8 black");
		const NBoardGameResult b = nboard_referee_game(one, eight, opening, TIMEOUT_MS);
		expect_sound_game(b, std::string(opening) + " level 8 white");
		// Subtracting b.score counts level eight's result in both colours. The total is only
		// recorded; no assertion is made about strength.
		eight_total += a.score - b.score;
		RecordProperty(opening, std::to_string(a.score) + " " + std::to_string(-b.score));
	}
	RecordProperty("level_eight_disc_total", eight_total);
}

TEST(NBoardReferee, PassesGoThroughMovePa)
{
	// From a position where black must pass: the referee sends "move PA".
	const std::string dir = make_temp_directory();
	const NBoardSide one = {vexo_protocol_command("-nboard", dir), 1};
	const NBoardGameResult r = nboard_referee_game(one, one, BLACK_PASSES, TIMEOUT_MS);
	expect_sound_game(r, BLACK_PASSES);
	// The game must start with the opening followed by black's pass, written "pa".
	EXPECT_EQ(r.moves.rfind(std::string(BLACK_PASSES) + "pa", 0), 0u) << r.moves;
}

TEST(NBoardReferee, HungEngineIsKilledAndReported)
{
	// cat echoes "ping 1" and never says "pong 1".
	const std::string dir = make_temp_directory();
	// Black echoes "ping 1" instead of answering it; the 500 ms timeout has to end the game well
	// inside ten seconds, with both processes killed (exit status -1).
	const NBoardSide hung = {{"/bin/cat"}, 1}, one = {vexo_protocol_command("-nboard", dir), 1};
	const auto t = Clock::now();
	const NBoardGameResult r = nboard_referee_game(hung, one, "", 500);
	EXPECT_LT(ms_since(t), 10000);
	EXPECT_TRUE(r.hung);
	EXPECT_FALSE(r.finished);
	EXPECT_NE(r.failure.find("black did not answer ping 1"), std::string::npos) << r.failure;
	EXPECT_EQ(r.exit_status[0], -1);
	EXPECT_EQ(r.exit_status[1], -1);
}

TEST(NBoard, GameWithPassesCommentsAndClocks)
{
	const std::string dir = make_temp_directory();
	EngineProcess e(vexo_protocol_command("-nboard", dir), dir);
	e.send("nboard 2");
	e.send("set depth 1");
	// A board program's game: clocks after the moves, a comment, the pass.
	e.send("set game (;GM[Othello]PC[NBoard]DT[2014-02-21 20:52:27 GMT]PB[a]PW[b]RE[?]TI[15:00]TY[8]"
	       "BO[8 ---------------------------O*------*O--------------------------- *]B[D3//1.23]W[C3/0.50/0.8]"
	       "C[a comment]B[B3]W[B2]B[F5]W[A3]B[A1]W[C1//2.5]B[PA];)");
	std::vector<std::string> seen = hint(e, 60);
	// After the pass it is white to move, so a full hint lists exactly white's legal moves.
	EXPECT_EQ(hinted_moves(seen), legal_moves(std::string(BLACK_PASSES) + "pa"));
	// Without the pass, the same position: black to move without a move.
	e.send("set game " + nboard_ggf(BLACK_PASSES));
	seen.clear();
	e.send("go");
	// Without the pass node in the game, black is to move with no square, and "go" answers "===
	// PA".
	ASSERT_TRUE(e.wait_for("=== ", TIMEOUT_MS, &seen));
	EXPECT_EQ(seen.back().rfind("=== PA", 0), 0u) << seen.back();
	ASSERT_TRUE(e.wait_for("status Vexo is waiting", TIMEOUT_MS));
	e.send("move PA");
	EXPECT_EQ(hinted_moves(hint(e, 60)), legal_moves(std::string(BLACK_PASSES) + "pa"));
	// A pass is refused when the side to move has a move.
	ASSERT_TRUE(e.sync(1, TIMEOUT_MS));
	e.send("move PA");
	// The second ping makes sure the error for "move PA" has been written before the error stream
	// is read; exactly one "Error:" shows that the earlier passes were all accepted.
	ASSERT_TRUE(e.sync(2, TIMEOUT_MS));
	EXPECT_NE(e.errors().find("Error: Cannot parse move \"PA\""), std::string::npos) << e.errors();
	EXPECT_EQ(count(e.errors(), "Error:"), 1) << e.errors();
	EXPECT_EQ(e.quit(TIMEOUT_MS), 0);
}

TEST(NBoardBook, BookMoveAtOnceAndHintGivesBookLinesThenSearchLines)
{
	const std::string dir = make_temp_directory(), book = dir + "/book.dat";
	// The book is built by running the program in its own console mode with a scratch book file,
	// then saved under another name for the NBoard engine to open.
	const ProgramResult made = run_program(VEXO_PROGRAM, {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", dir + "/scratch.dat", "-n", "1", "-q"}, dir,
	                                       "book new 2 20\nplay f5d6\nbook store\nbook save " + book + "\nquit\n");
	ASSERT_EQ(made.status, 0) << made.err;
	ASSERT_FALSE(read_file(book).empty()) << made.out << made.err;

	// Level 20 would search for seconds: an answer at once comes from the book.
	auto e = start(dir, 20, "f5", {"-book-file", book});
	ASSERT_TRUE(e->sync(1, TIMEOUT_MS));
	std::vector<std::string> seen;
	const auto t = Clock::now();
	e->send("go");
	ASSERT_TRUE(e->wait_for("=== ", TIMEOUT_MS, &seen));
	// An answer within a second, with time "/0.0" and "nodestats 0 0.00", shows that no search
	// ran.
	EXPECT_LT(ms_since(t), 1000);
	const std::string reply = seen.back();
	EXPECT_EQ(reply.substr(reply.size() - 4), "/0.0") << reply;
	EXPECT_EQ(legal_moves("f5").count(lower(reply.substr(4, 2))), 1u) << reply;
	EXPECT_NE(std::find(seen.begin(), seen.end(), "nodestats 0 0.00"), seen.end());
	ASSERT_TRUE(e->wait_for("status Vexo is waiting", TIMEOUT_MS));

	e->send("set depth 2");
	// White has three moves after f5, so a three-line hint at depth 2 covers all of them.
	seen = hint(*e, 3);
	std::vector<char> kinds;
	for (const std::string& l : seen) {
		if (l.rfind("book ", 0) == 0) kinds.push_back('b');
		if (l.rfind("search ", 0) == 0) kinds.push_back('s');
	}
	// After f5 white has three moves: the book's first, then the searched.
	ASSERT_EQ(kinds.size(), 3u);
	// Sorted means that no search line comes before a book line, since 'b' sorts before 's'; the
	// front and back checks then require at least one line of each kind.
	EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end())) << std::string(kinds.begin(), kinds.end());
	EXPECT_EQ(kinds.front(), 'b');
	EXPECT_EQ(kinds.back(), 's');
	EXPECT_EQ(hinted_moves(seen), legal_moves("f5"));
	const auto first_book = std::find_if(seen.begin(), seen.end(), [](const std::string& l) { return l.rfind("book ", 0) == 0; });
	// A book line: "book <line> <score> <lines> <level>".
	std::istringstream fields(first_book->substr(5));
	std::string line;
	int score, level;
	// The line count is read as unsigned long long, so it may exceed int.
	unsigned long long lines;
	// The fourth field must read 2, which is checked next.
	EXPECT_TRUE(fields >> line >> score >> lines >> level) << *first_book;
	EXPECT_EQ(level, 2);
	EXPECT_EQ(e->quit(TIMEOUT_MS), 0);
	EXPECT_EQ(e->errors().find("Error"), std::string::npos) << e->errors();
}

TEST(NBoardBook, LearnStoresTheGameAndTheBookIsSavedAtExit)
{
	const std::string dir = make_temp_directory(), book = dir + "/learned.dat";
	const std::string game = "f5d6c3d3c4f4c5b3c2e6";
	auto e = start(dir, 1, "f5d6c3d3c4f4", {"-book-file", book, "-level", "2"});
	// The game's text from character 12 on (c5, b3, c2, e6) is sent as moves with eval/time
	// suffixes, after the six moves set by the game.
	for (size_t i = 12; i < game.size(); i += 2) e->send("move " + game.substr(i, 2) + "/0.00/0.1");
	std::vector<std::string> seen;
	e->send("learn");
	ASSERT_TRUE(e->wait_for("status Vexo is waiting", TIMEOUT_MS, &seen));
	EXPECT_NE(std::find(seen.begin(), seen.end(), "learned"), seen.end());
	EXPECT_EQ(e->quit(TIMEOUT_MS), 0);
	EXPECT_EQ(e->errors().find("Error"), std::string::npos) << e->errors();

	// Zero-initialised before loading; book_clear at the end releases what book_load filled in.
	Book loaded{};
	ASSERT_EQ(book_load(&loaded, book.c_str()), BOOK_LOADED);
	Board b;
	int colour;
	ASSERT_TRUE(nboard_play_moves(game, &b, &colour));
	EXPECT_NE(book_find_position(&loaded, &b), nullptr) << "the game's last position is in the saved book";
	// An earlier position of the game, after f5d6c3, must also be in the saved book.
	ASSERT_TRUE(nboard_play_moves("f5d6c3", &b, &colour));
	EXPECT_NE(book_find_position(&loaded, &b), nullptr);
	book_clear(&loaded);
}

TEST(NBoard, PingDuringALongSearchStopsItAndComesAfterTheMove)
{
	const std::string dir = make_temp_directory();
	// At depth 60 the search does not end on its own within the test's time.
	auto e = start(dir, 60, "f5d6c3d3c4");
	ASSERT_TRUE(e->sync(1, TIMEOUT_MS));
	e->send("go");
	ASSERT_TRUE(e->wait_for("status Vexo is thinking", TIMEOUT_MS));
	// The half-second sleep lets the search get under way before the ping arrives.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	std::vector<std::string> seen;
	const auto t = Clock::now();
	ASSERT_TRUE(e->sync(2, TIMEOUT_MS, &seen));
	const double ms = ms_since(t);
	EXPECT_LT(ms, 1000) << "a level-60 search runs for hours: the ping stopped it";
	RecordProperty("ping_during_search_ms", std::to_string(ms));
	// The move is searched for among the lines, and the last line must be the pong, so the move
	// comes before the pong.
	const auto move = std::find_if(seen.begin(), seen.end(), [](const std::string& l) { return l.rfind("=== ", 0) == 0; });
	ASSERT_NE(move, seen.end()) << "the move of the stopped search is given before the pong";
	EXPECT_EQ(legal_moves("f5d6c3d3c4").count(lower(move->substr(4, 2))), 1u) << *move;
	EXPECT_EQ(seen.back(), "pong 2");
	EXPECT_EQ(e->quit(TIMEOUT_MS), 0);
}

TEST(NBoard, BadInputGivesAnErrorAndLeavesThePosition)
{
	const std::string start_board = "BO[8 ---------------------------O*------*O--------------------------- *]";
	const std::string big(1 << 20, 'x');
	const struct {
		std::string line;
		std::string error;
	} rows[] = {
	    {"set game (;GM[Othello]PB[a]" + start_board + "B[F5]W[", "Error: Cannot parse game \"(;GM[Othello]"},
	    {"set game (;GM[Othello]" + start_board + "B[F5]W[D6]", "Error: Cannot parse game"},
	    {"set game (;GM[Chess]" + start_board + "B[F5];)", "Error: Cannot parse game"},
	    {"set game (;GM[Othello]BO[7 -------];)", "Error: Cannot parse game"},
	    {"set game (;GM[Othello]" + start_board + "B[F5]W[Z9];)", "Error: Cannot parse game"},
	    {"set game (;GM[Othello]" + start_board + "B[F5]W[A1];)", "Error: Cannot parse game"},
	    {"set game garbage", "Error: Cannot parse game \"garbage\""},
	    {"set game", "Error: Cannot parse game \"\""},
	    {"move A1", "Error: Cannot parse move \"A1\""},
	    {"move F5", "Error: Cannot parse move \"F5\""},
	    {"move", "Error: Cannot parse move \"\""},
	    {"frobnicate 3", "Error: unknown command \"frobnicate\" \"3\""},
	    {"a1", "Error: unknown command \"a1\" \"\""},
	    {"nboard 3", "Error: Vexo expected \"nboard 1\" or \"nboard 2\" protocol"},
	    {big, "Error: unknown command \"xxxxxxxx"},
	    {"set game (;GM[Othello]" + start_board + "C[" + big + "]B[F5]W[A1];)", "Error: Cannot parse game"},
	};
	const std::string dir = make_temp_directory();
	const std::string position = "f5d6c3";
	auto e = start(dir, 1, position);
	ASSERT_EQ(hinted_moves(hint(*e, 60)), legal_moves(position));
	// k numbers the pings, so each sync waits for its own pong; errors counts the "Error:" lines
	// expected so far on the error stream.
	int errors = 0, k = 0;
	for (const auto& row : rows) {
		const std::string what = row.line.substr(0, 60);
		e->send(row.line);
		std::vector<std::string> seen;
		ASSERT_TRUE(e->sync(++k, TIMEOUT_MS, &seen)) << what;
		// The bad line must write nothing to standard output: only the pong arrives.
		EXPECT_EQ(seen, std::vector<std::string>{"pong " + std::to_string(k)}) << what << ": nothing on the output";
		const std::string err = e->errors();
		// The count is cumulative, so each row must add exactly one error line.
		EXPECT_EQ(count(err, "Error:"), ++errors) << what;
		const size_t last = err.rfind("Error:");
		// Only the start of the newest error is compared, which lets rows name just a prefix, as
		// for the megabyte-long line.
		EXPECT_EQ(err.compare(last, row.error.size(), row.error), 0) << what << ": " << err.substr(last, 200);
		// An unchanged hint list shows that the position is still f5d6c3 after the bad line.
		EXPECT_EQ(hinted_moves(hint(*e, 60)), legal_moves(position)) << what;
	}
	EXPECT_EQ(e->quit(TIMEOUT_MS), 0);
}
