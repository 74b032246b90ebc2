// The text protocol as a person or a script drives it on standard input.
#include "engine/board/move.h"
#include "tests/test_support.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

const std::string PROGRAM = VEXO_PROGRAM;
const std::string WEIGHTS = VEXO_DATA_DIR "/eval.dat";
// Every session below searches: the shipped book (read with the weights
// from data/) is kept out of its moves.

ProgramResult session(const std::string& input, std::vector<std::string> args = {})
{
	// The test's own arguments come first; every session then adds the weights, turns the book off
	// and uses one task.
	args.insert(args.end(), {"-eval-file", WEIGHTS, "-book-usage", "off", "-n", "1"});
	// A single step sends the whole input at time 0.
	return run_session(PROGRAM, args, {{0, input}});
}

std::vector<std::string> lines_of(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) lines.push_back(line);
	return lines;
}

// The boards displayed, each as its ten lines, clocks masked.
std::vector<std::string> boards_of(const std::string& out)
{
	static const std::regex clock(R"(\d+:\d\d\.\d\d\d)");
	std::vector<std::string> boards;
	const std::vector<std::string> lines = lines_of(out);
	// A board is a header line and the nine lines after it, so a header among the last nine lines
	// is not taken.
	for (size_t i = 0; i + 9 < lines.size(); ++i)
		if (lines[i].rfind("  A B C D E F G H            BLACK", 0) == 0) {
			std::string board;
			for (size_t k = i; k < i + 10; ++k) board += lines[k] + "\n";
			// Clocks differ between runs; setting them all to 0:00.000 lets the displays compare
			// equal.
			boards.push_back(std::regex_replace(board, clock, "0:00.000"));
		}
	return boards;
}

std::vector<std::string> engine_moves(const std::string& out)
{
	std::vector<std::string> moves;
	static const std::regex plays(R"(Vexo plays (\w\w))");
	// Group 1 is the two-character square after "Vexo plays".
	for (auto it = std::sregex_iterator(out.begin(), out.end(), plays); it != std::sregex_iterator(); ++it) moves.push_back((*it)[1]);
	return moves;
}

// The start display: '*' is black, 'O' is white and '.' marks black's four legal squares; the
// right-hand panel draws the discs as ## and ().
const char* const START_DISPLAY = "  A B C D E F G H            BLACK            A  B  C  D  E  F  G  H\n"
                                  "1 - - - - - - - - 1         0:00.000       1 |  |  |  |  |  |  |  |  | 1\n"
                                  "2 - - - - - - - - 2    2 discs   4 moves   2 |  |  |  |  |  |  |  |  | 2\n"
                                  "3 - - - . - - - - 3                        3 |  |  |  |  |  |  |  |  | 3\n"
                                  "4 - - . O * - - - 4  ply  1 (60 empties)   4 |  |  |  |()|##|  |  |  | 4\n"
                                  "5 - - - * O . - - 5    Black's turn (*)    5 |  |  |  |##|()|  |  |  | 5\n"
                                  "6 - - - - . - - - 6                        6 |  |  |  |  |  |  |  |  | 6\n"
                                  "7 - - - - - - - - 7    2 discs   4 moves   7 |  |  |  |  |  |  |  |  | 7\n"
                                  "8 - - - - - - - - 8         0:00.000       8 |  |  |  |  |  |  |  |  | 8\n"
                                  "  A B C D E F G H            WHITE            A  B  C  D  E  F  G  H\n";

TEST(TextUI, StartDisplayPromptAndEndOfInput)
{
	const ProgramResult r = session("");
	EXPECT_EQ(r.status, 0);
	// Empty input gives the board, one prompt and a final newline as input ends.
	EXPECT_EQ(r.out, std::string("\n") + START_DISPLAY + "\n>\n");
}

TEST(TextUI, MovesNumberedPassesSkippedAndGameOverPanel)
{
	// The shortest game: nine moves, black wipes white out.
	const ProgramResult r = session("play e6f4e3f6g5d6e7f5\nc5\n");
	// Three displays: the start, after the played line, and after c5, which ends the game.
	const std::vector<std::string> boards = boards_of(r.out);
	ASSERT_EQ(boards.size(), 3u);
	const std::string& last = boards.back();
	EXPECT_NE(last.find("       Game over        "), std::string::npos) << last;
	EXPECT_NE(last.find("       Black won        "), std::string::npos) << last;
	EXPECT_EQ(last.find(" . "), std::string::npos) << "no legal move is shown once the game is over";
	EXPECT_NE(last.find("| 9|"), std::string::npos) << last;
	EXPECT_NE(last.find("|##|()|"), std::string::npos) << "initial discs keep their colour on the right" << last;
	EXPECT_NE(r.out.find("\nYou play C5\n"), std::string::npos);
	EXPECT_NE(r.out.find("\n*** Game Over ***\n"), std::string::npos);
}

TEST(TextUI, FullGamesInModeTwoRepeatThenQuit)
{
	// -mode 2 has the engine play both sides; -repeat 2 with auto-quit plays two games, then ends.
	const ProgramResult r = session("", {"-q", "-l", "1", "-mode", "2", "-repeat", "2", "-auto-quit", "on"});
	EXPECT_EQ(r.status, 0);
	const std::vector<std::string> moves = engine_moves(r.out);
	// Replay: two complete games, each from the start.
	int games = 0;
	Board b;
	board_init(&b);
	for (const std::string& text : moves) {
		Move m;
		// parse_move returns its input pointer when it cannot read a legal move.
		ASSERT_NE(parse_move(text.c_str(), &b, &m), text.c_str()) << text;
		board_play(&b, &m);
		// A finished game is counted and the board is reset, so the moves that follow replay the
		// next game from the start.
		if (board_is_game_over(&b)) ++games, board_init(&b);
	}
	EXPECT_EQ(games, 2);
}

TEST(TextUI, ModeZeroAnswersAtOnceAndPonders)
{
	// The engine moves only while no line waits: the end of input comes later.
	const ProgramResult r = run_session(PROGRAM, {"-eval-file", WEIGHTS, "-book-usage", "off", "-l", "2", "-mode", "0", "-ponder", "on", "-info"},
	                                    {{0, "f5\n"}, {0, "", "Vexo plays"}});
	EXPECT_EQ(r.status, 0);
	// The user's move must be shown before the engine's reply.
	const size_t you = r.out.find("\nYou play F5\n");
	const size_t vexo = r.out.find("\nVexo plays ");
	ASSERT_NE(you, std::string::npos);
	ASSERT_NE(vexo, std::string::npos);
	EXPECT_LT(you, vexo);
	EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '>'), 2) << "prompts: before f5 and after the engine's answer";
	EXPECT_NE(r.err.find("[start ponderation]"), std::string::npos) << r.err;
}

TEST(TextUI, ForcedOpeningWhenTheEnginePlaysBlack)
{
	// -mode 1 has the engine play black; with -info its forced first move is logged.
	const ProgramResult r = run_session(PROGRAM, {"-eval-file", WEIGHTS, "-book-usage", "off", "-l", "2", "-mode", "1", "-info"}, {{0, "", "Vexo plays"}});
	EXPECT_NE(r.err.find("[Forced move F5]"), std::string::npos) << r.err;
	ASSERT_FALSE(engine_moves(r.out).empty());
	EXPECT_EQ(engine_moves(r.out)[0], "F5");
}

TEST(TextUI, UndoTakesBackTwoPliesAgainstTheEngineAndOneOtherwise)
{
	const auto last_board = [](const ProgramResult& r) { return boards_of(r.out).back(); };
	const ProgramResult mode0 =
	    run_session(PROGRAM, {"-eval-file", WEIGHTS, "-book-usage", "off", "-l", "2", "-mode", "0"}, {{0, "f5\n"}, {0, "undo\n", "Vexo plays"}});
	// In mode 0 the engine answered f5, and undo takes back both plies, leaving the start display.
	ASSERT_EQ(engine_moves(mode0.out).size(), 1u);
	EXPECT_EQ(last_board(mode0), START_DISPLAY);
	// Mode 3 takes back one ply per undo: f5 and d6 reach ply 3, and undo leaves ply 2.
	const ProgramResult mode3 = session("f5\nd6\nundo\n", {"-mode", "3"});
	EXPECT_NE(last_board(mode3).find("ply  2 (59 empties)"), std::string::npos) << last_board(mode3);
	// Trace: ply 3, undo 2, redo 3, undo 2, undo 1, undo stays 1, then redo 2, redo 3, and redo
	// stays 3.
	const ProgramResult redo = session("f5\nd6\nundo\nredo\nundo\nundo\nundo\nredo\nredo\nredo\n", {"-mode", "3"});
	EXPECT_NE(last_board(redo).find("ply  3 (58 empties)"), std::string::npos) << "redo stops at the last recorded move";
}

TEST(TextUI, StopReturnsTheMoveAtOnce)
{
	// A level-60 search after the opening move (past the forced line) would
	// never end on its own.
	const ProgramResult r =
	    run_session(PROGRAM, {"-eval-file", WEIGHTS, "-book-usage", "off", "-l", "60", "-n", "2"}, {{0, "play f5\ngo\n"}, {500, "stop\n", " depth|score|"}}, 60);
	// stop is sent 500 ms after the search header appears; the final argument of 60 bounds the
	// session.
	EXPECT_EQ(r.status, 0) << "stopped and ended at the end of input";
	ASSERT_EQ(engine_moves(r.out).size(), 1u) << r.out;
	const std::string move = engine_moves(r.out)[0];
	// Any of white's three legal replies to f5 is accepted.
	EXPECT_TRUE(move == "D6" || move == "F6" || move == "F4") << move;
}

// A script, a graphical program or a server writes several lines at once:
// a final "quit" must not drop the ones before it.
TEST(TextUI, ScriptsEndingWithQuitDoEveryLineBeforeIt)
{
	const std::string dir = make_temp_directory();
	// One game as a line of moves, for base convert to read.
	std::ofstream(dir + "/in.txt") << "F5D6C3D3C4\n";
	const struct {
		std::string script;
		std::string expected; // in the standard output
	} cases[] = {
	    {"perft 8\nquit\n", "390216"},
	    {"base convert " + dir + "/in.txt " + dir + "/out.ggf\nquit\n", ""},
	    {"f5\nhint\nquit\n", " depth|score|"},
	    {"f5\nhint\nq\nhint\n", " depth|score|"},
	};
	// Each script ends in a quit right after lines that do work; the expected text shows the work
	// was done. The empty expected string always matches, so the conversion is checked through its
	// file below.
	for (const auto& c : cases) {
		const ProgramResult r = session(c.script, {"-l", "4"});
		EXPECT_EQ(r.status, 0) << c.script;
		EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.script << r.out;
	}
	EXPECT_NE(read_file(dir + "/out.ggf").find("F5]"), std::string::npos) << "the converted game was written";
}

TEST(TextUI, QuitDuringASearchEndsTheProgram)
{
	// A level-60 search after f5 would not end on its own: the program can
	// only end if the quit line stopped it.
	const ProgramResult r =
	    run_session(PROGRAM, {"-eval-file", WEIGHTS, "-book-usage", "off", "-l", "60", "-n", "2"}, {{0, "play f5\ngo\n"}, {300, "quit\n", " depth|score|"}}, 60);
	EXPECT_EQ(r.status, 0) << r.err;
	// Exactly one move is reported: the search stopped by the quit.
	EXPECT_EQ(engine_moves(r.out).size(), 1u) << r.out;
}

TEST(TextUI, EndOfInputStopsPonderingAndEnds)
{
	const ProgramResult r = run_session(PROGRAM, {"-eval-file", WEIGHTS, "-book-usage", "off", "-l", "40", "-mode", "0", "-ponder", "on", "-move-time", "1"},
	                                    {{0, "f5\n"}, {500, "", "Vexo plays"}}, 60);
	// End of input while pondering, at 1 s per move, still ends with status 0 after one move.
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(engine_moves(r.out).size(), 1u);
}

TEST(TextUI, OptionFormsAndLetterCommands)
{
	// Six ways of setting the level, each read back from the options listing.
	for (const std::string line : {"set level = 17", "level = 17", "level 17", "l 17", "LEVEL 17", "set level 17"}) {
		const ProgramResult r = session(line + "\noptions\n", {"-q"});
		EXPECT_NE(r.out.find("\tsearch level: 17\n"), std::string::npos) << line << "\n" << r.out;
	}
	const ProgramResult tasks = session("n 2\noptions\n", {"-q"});
	EXPECT_NE(tasks.out.find("\ttask number for parallel search: 2\n"), std::string::npos) << tasks.out;
	const ProgramResult move = session("b3\n", {"-q"});
	// b3 reads as a square but is not legal at the start, so the line is warned about; the quoted
	// text ends with a space.
	EXPECT_NE(move.err.find("Unknown command/Illegal move: \"b3 \""), std::string::npos) << "b3 is a move, illegal here";
}

TEST(TextUI, SymmetriesAndTheirWarnings)
{
	const auto last_board = [](const std::string& in) { return boards_of(session(in).out).back(); };
	// Rotating by 450 gives the same board as rotating by 90.
	EXPECT_EQ(last_board("f5\nrotate 450\n"), last_board("f5\nrotate 90\n"));
	EXPECT_EQ(last_board("f5\nrotate 180\n"), last_board("f5\nvmirror\nhmirror\n"));
	EXPECT_EQ(last_board("f5\nrotate 90\nrotate 270\n"), last_board("f5\n"));
	// f5 mirrored by columns is c5; the side to move changes colour, the
	// discs stay with their side: white's four are now black's.
	const std::string swapped = last_board("f5\nsymetry 9\n");
	EXPECT_NE(swapped.find("4 - - . O * - - - 4"), std::string::npos) << swapped;
	EXPECT_NE(swapped.find("5 - - O O O - - - 5"), std::string::npos) << swapped;
	EXPECT_NE(swapped.find("Black's turn (*)"), std::string::npos) << swapped;
	// Each bad value warns: 45 is not a right angle, 16 is above 15, and a hint count of 0 is
	// raised to 1.
	const ProgramResult warnings = session("rotate 45\nsymetry 16\nhint 0\n", {"-l", "1"});
	EXPECT_NE(warnings.err.find("\nWARNING: Rotate angle should be 90°, 180° or 270°"), std::string::npos);
	EXPECT_NE(warnings.err.find("\nWARNING: symetry parameter should be a number between 0 and 15\n"), std::string::npos);
	EXPECT_NE(warnings.err.find("\nWARNING: n_moves = 0 is out of range. Set to 1\n"), std::string::npos);
	EXPECT_NE(warnings.out.find(" depth|score|"), std::string::npos) << "one hint given";
}

TEST(TextUI, HintsAreTheBestMovesInOrder)
{
	const ProgramResult r = session("hint 4\n", {"-l", "4"});
	std::vector<std::string> first;
	// A row at depth 4 with a two-digit signed score; the first square after the score is taken as
	// the hint's move.
	static const std::regex row(R"(\n +4 +[-+]\d\d .*? ([a-hA-H][1-8]))");
	for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), row); it != std::sregex_iterator(); ++it) first.push_back((*it)[1]);
	ASSERT_EQ(first.size(), 4u) << r.out;
	// Sorted before comparing: each of the four opening moves must appear exactly once.
	std::sort(first.begin(), first.end());
	EXPECT_EQ(first, (std::vector<std::string>{"c4", "d3", "e6", "f5"})) << "every move once";
}

TEST(TextUI, SideToMoveFromTheEmptySquaresWhenTheTextOmitsIt)
{
	// 64 characters holding five discs, so 59 empties, one fewer than the start's 60, and white is
	// to move.
	const std::string b59 = "---------------------------XXX------XO--------------------------";
	const ProgramResult r = session("setboard " + b59 + "\n");
	EXPECT_NE(boards_of(r.out).back().find("White's turn (O)"), std::string::npos);
}

TEST(TextUI, HelpTopics)
{
	const std::string all = session("help\n", {"-q"}).out;
	std::string parts;
	for (const char* topic : {"options", "commands", "book", "base", "test"}) {
		const std::string one = session(std::string("help ") + topic + "\n", {"-q"}).out;
		EXPECT_GT(one.size(), 100u) << topic;
		parts += one.substr(0, one.size());
	}
	// One session prints one prompt while five print five, so prompts are removed before
	// comparing.
	const auto body = [](const std::string& out) { return std::regex_replace(out, std::regex(">\n"), ""); };
	EXPECT_EQ(body(all), body(parts));
	// An unknown topic prints nothing but the prompt.
	EXPECT_EQ(body(session("help nothing\n", {"-q"}).out), "");
	EXPECT_EQ(all.rfind(">\nOptions:\nOptions must be entered in the form '[set] <option> [=] <value>', with [set] and\n", 0), 0u);
	EXPECT_NE(all.find("  perft [d]           same as above, but without hash table.\n"), std::string::npos);
}

TEST(TextUI, BadInputOnlyWarns)
{
	std::string garbage = "blah blah\nplay zz9\n" + std::string(1 << 20, 'x') + "\n";
	// The length of 10 keeps the embedded NUL bytes that a plain literal would cut off.
	garbage += std::string("\0\x01\xff\xfe go\0\n", 10);
	// Every byte value once, all on one line.
	for (int c = 0; c < 256; ++c) garbage += static_cast<char>(c);
	garbage += "\n#comment\n\n";
	const ProgramResult r = session(garbage, {"-q"});
	EXPECT_EQ(r.status, 0);
	EXPECT_NE(r.err.find("\nWARNING: Unknown command/Illegal move: \"blah blah\"\n"), std::string::npos);
}

TEST(TextUI, CountsAsCommandsWithRangeWarnings)
{
	// Each count or estimate with a value out of range warns and is clamped; "count nothing" is
	// warned about as unknown.
	const ProgramResult r = session("perft 0\ncount games 3\ncount shapes 1 9\ncount nothing\nestimate 0\n", {"-q"});
	EXPECT_NE(r.err.find("\nWARNING: max-ply = 0 is out of range. Set to 1\n"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("\nWARNING: board-size = 9 is out of range. Set to 8\n"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("\nWARNING: Unknown count command: \"count nothing\"\n"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("\nWARNING: max-trials = 0 is out of range. Set to 1\n"), std::string::npos) << r.err;
}

TEST(TextUI, SavedGamesLoadBackInEveryFormat)
{
	const std::string dir = make_temp_directory();
	for (const char* ext : {".txt", ".ggf", ".sgf", ".pgn", ".edx"}) {
		const std::string path = dir + "/game" + ext;
		// Six moves lead to ply 7; undo goes back one ply, but the whole record is saved.
		const ProgramResult saved = session("play f5d6c3d3c4f4\nundo\nsave " + path + "\n");
		const ProgramResult loaded = session("load " + path + "\n");
		// Two displays: the start and the loaded game.
		ASSERT_EQ(boards_of(loaded.out).size(), 2u) << ext;
		// Undone moves are saved too: the loaded game is the whole record.
		EXPECT_NE(boards_of(loaded.out)[1].find("ply  7 (54 empties)"), std::string::npos) << ext << boards_of(loaded.out)[1];
		// Nothing but the start-up note that there is no book file here.
		static const std::regex no_book("\nWARNING: no opening book: [^\n]*\n");
		EXPECT_EQ(std::regex_replace(saved.err, no_book, ""), "") << ext;
	}
	const ProgramResult unknown = session("play f5\nsave " + dir + "/game.doc\n");
	// An unknown extension is refused with a warning.
	EXPECT_NE(unknown.err.find("\nWARNING: Unknown game format extension: .doc\n"), std::string::npos);
}

TEST(TextUI, RetroAnalysisTable)
{
	const ProgramResult r = session("play f5d6c3d3c4f4\nanalyze\n", {"-l", "4"});
	const size_t top = r.out.find("ply  level   alt. move  score     score   move\n");
	ASSERT_NE(top, std::string::npos) << r.out;
	// Captures the ply, 1 to 6, of each row at level 4 that carries a count, two moves with their
	// scores and a comparison sign.
	static const std::regex line(R"([\n\r] *([1-6])    4       ?\d+ +[a-hA-H][1-8] +[-+]\d+  +[<=>] +[-+]\d+ +[a-hA-H][1-8] )");
	std::vector<int> plies;
	for (auto it = std::sregex_iterator(r.out.begin() + top, r.out.end(), line); it != std::sregex_iterator(); ++it)
		plies.push_back(std::stoi((*it)[1]));
	// Rows run from ply 6 down to ply 2; the row for ply 1 is checked on its own.
	EXPECT_EQ(plies, (std::vector<int>{6, 5, 4, 3, 2})) << r.out.substr(top);
	EXPECT_NE(r.out.find("  1    4      0    F5     "), std::string::npos) << "no alternative to compare";
	// The first move has no alternative: every opening move is the same up to symmetry.
	// Checked positions per side (how many were rejected depends on the weights).
	EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nBlack \| +\d+ /   2  :)"))) << r.out.substr(top);
	EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nWhite \| +\d+ /   3  :)"))) << r.out.substr(top);
	// boards[1] is the display after the play line.
	EXPECT_EQ(boards_of(r.out).back(), boards_of(r.out)[1]) << "the position is the one before the command";
}

} // namespace
