/*
 * Tests three record tools. obf_filter keeps only positions whose listed best move stands clearly
 * ahead. script_to_obf solves each position of a script, and its scores are checked against
 * independent exact searches. seek_position searches for a move line from one board to a target
 * and prints it, or prints nothing.
 */
#include "engine/board/get_moves.h"
#include "engine/control/options.h"
#include "engine/records/obf_tools.h"
#include "engine/records/problem.h"
#include "engine/records/seek.h"
#include "tests/test_support.h"

#include <fstream>
#include <sstream>

namespace {

const std::string START = "---------------------------OX------XO--------------------------- X";

TEST(ObfFilter, KeepsOneClearlyBestMove)
{
	const std::string dir = make_temp_directory();
	// Only the first line survives: the second has two moves tied at +4, and the third is dropped
	// although its gap is wider.
	std::ofstream(dir + "/in.obf") << START << "; F5:+4; E6:+2; D3:+0;\n"
	                               << START << "; F5:+4; E6:+4; D3:+2;\n"
	                               << START << "; F5:+4; E6:+0;\n";
	std::string out;
	EXPECT_TRUE(obf_filter((dir + "/in.obf").c_str(), (dir + "/out.obf").c_str()));
	// The filter runs a second time only to capture its summary; it rewrites the same output file.
	out = capture_stdout([&] { obf_filter((dir + "/in.obf").c_str(), (dir + "/out.obf").c_str()); });
	EXPECT_EQ(out, "OBF filter: 1 selected out of 3 positions\n");
	EXPECT_EQ(read_file(dir + "/out.obf"), START + "; F5:+4; E6:+2; D3:+0;\n");
	EXPECT_FALSE(obf_filter((dir + "/missing.obf").c_str(), (dir + "/out.obf").c_str()));
}

class ScriptToObf : public EngineTest {};

TEST_F(ScriptToObf, EveryMoveGetsItsExactScore)
{
	// Level 60 makes every score an exact solve, which the per-move checks below rely on.
	options.level = 60; // exact answers
	Board endgame{};
	// Keeps the last of the seeded random positions with 10 empties and at least 3 legal moves;
	// the non-zero check below proves one was found.
	for (const Board& b : random_positions(400, 7))
		if (board_count_empties(&b) == 10 && bit_count(get_moves(b.player, b.opponent)) >= 3) endgame = b;
	ASSERT_NE(endgame.player | endgame.opponent, 0u);
	char text[80];
	board_to_string(&endgame, BLACK, text);
	// 48 X discs and 16 O discs with no empty square, so the only answer is the final score, 48 -
	// 16 = +32.
	const std::string full = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXOOOOOOOOOOOOOOOO X";
	const std::string dir = make_temp_directory();
	std::ofstream(dir + "/in.script") << "% two positions\n" << text << "\n\n" << full << "\n";
	Search search;
	search_init(&search);
	capture_stdout([&] { script_to_obf(&search, (dir + "/in.script").c_str(), (dir + "/out.obf").c_str()); });
	search_release(&search);

	std::istringstream lines(read_file(dir + "/out.obf"));
	std::string comment, answered, empty, over;
	// The output keeps the script's line order: comment, solved position, blank line, finished
	// board.
	std::getline(lines, comment);
	std::getline(lines, answered);
	std::getline(lines, empty);
	std::getline(lines, over);
	EXPECT_EQ(comment, " %  two positions") << "the comment keeps the space after its %";
	EXPECT_EQ(empty, "");
	EXPECT_EQ(over, full + "; +32;") << "a finished game: its final score alone";

	// The solved line is parsed back with problem_read, so its moves and scores are checked as OBF
	// fields, not as text.
	FILE* f = std::tmpfile();
	std::fputs((answered + "\n").c_str(), f);
	std::rewind(f);
	Problem p;
	problem_init(&p);
	ASSERT_EQ(problem_read(&p, f), PROBLEM_READ) << answered;
	std::fclose(f);
	EXPECT_EQ(p.n_moves, bit_count(get_moves(endgame.player, endgame.opponent))) << answered;
	for (int i = 1; i < p.n_moves; ++i) EXPECT_LE(p.moves[i].score, p.moves[i - 1].score) << "best first: " << answered;
	// Each score is the exact solve of the position after the move.
	for (int i = 0; i < p.n_moves; ++i) {
		Board child = endgame;
		Move m;
		board_get_move(&child, p.moves[i].move, &m);
		board_play(&child, &m);
		Search s;
		search_init(&s);
		search_set_board(&s, &child, WHITE);
		search_set_level(&s, 60, s.n_empties);
		s.options.verbosity = 0;
		search_go(&s);
		// After the move the other side is to play, so its exact score is negated to compare with
		// the listed one.
		EXPECT_EQ(p.moves[i].score, -s.result->score) << answered;
		search_release(&s);
	}
	problem_free(&p);
}

TEST_F(ScriptToObf, WarnsOnFileProblems)
{
	Search search;
	search_init(&search);
	const std::string dir = make_temp_directory();
	const std::string in = dir + "/in.script";
	std::ofstream(in) << START << "\n";
	// Three failures, each with its own warning: an empty output name, an output equal to the
	// input, and a missing script.
	EXPECT_EQ(capture_stderr([&] { script_to_obf(&search, in.c_str(), ""); }), "\nWARNING: script_to_obf: missing files\n");
	EXPECT_EQ(capture_stderr([&] { script_to_obf(&search, in.c_str(), in.c_str()); }), "\nWARNING: script_to_obf: files should be different\n");
	EXPECT_EQ(capture_stderr([&] { script_to_obf(&search, (dir + "/none").c_str(), (dir + "/o").c_str()); }),
	          "\nWARNING: script_to_obf: cannot open script file " + dir + "/none\n");
	search_release(&search);
}

TEST(Seek, FindsALineToTheTargetOrPrintsNothing)
{
	Board start, target;
	board_init(&start);
	target = start;
	Move m;
	for (const char* move : {"f5", "d6", "c3"}) {
		parse_move(move, &target, &m);
		board_play(&target, &m);
	}
	char after_f5_d6_c3[80];
	board_to_string(&target, WHITE, after_f5_d6_c3);
	// The target is the board after f5 d6 c3 with white to move; the printed line writes the two
	// sides' moves in different case.
	const std::string out = capture_stdout([&] { seek_position(&start, BLACK, after_f5_d6_c3); });
	EXPECT_EQ(out.rfind("Solution found:\nf5 D6 c3 ", 0), 0u) << out;
	// The start position plus a disc on a corner square cannot be reached, so nothing at all is
	// printed.
	const std::string unreachable = "X--------------------------OX------XO--------------------------- X";
	EXPECT_EQ(capture_stdout([&] { seek_position(&start, BLACK, unreachable.c_str()); }), "");
}

} // namespace
