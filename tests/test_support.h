// Helpers shared by the tests: reference implementations written the slow,
// obvious way, random positions, and running the programs.
#pragma once

#include "engine/board/board.h"
#include "engine/board/random.h"

#include <string>
#include <vector>

// Eight directions, one square at a time.
u64 reference_flip(int x, u64 player, u64 opponent);
u64 reference_moves(u64 player, u64 opponent);

// Positions reached by random legal play from the start (passes included),
// at most one per ply of each game.
std::vector<Board> random_positions(int n, u64 seed);

struct ProgramResult {
	int status;
	std::string out; // standard output
	std::string err; // standard error
};

// Runs a program with arguments in `directory` (a fresh temporary one when
// empty), with `input` on its standard input.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory = "", const std::string& input = "");

// One piece of standard input, written `delay_ms` after the previous one,
// and once the program's output holds `after` (when not empty).
struct Paced {
	int delay_ms;
	std::string text;
	std::string after = "";
};
// Runs a program in a fresh temporary directory with its standard input
// fed piece by piece through a pipe, closed after the last piece. A program
// still running `timeout_s` seconds after that is killed (status -1).
ProgramResult run_session(const std::string& program, const std::vector<std::string>& args, const std::vector<Paced>& input,
                          int timeout_s = 120);

// A program on the PATH or among Debian's games (xboard, gtp-rhino,
// quarry); "" when neither has it.
std::string find_program(const std::string& name);

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// A new empty directory under the system's temporary directory.
std::string make_temp_directory();

struct Search;
// An exact solve of the start position on `search`, stopped with the user's
// reason from another thread `ms` milliseconds after it began.
void solve_start_and_stop(Search* search, int ms);

// The standard output or error written while `f` runs.
template <typename F>
std::string capture_stdout(F f);
template <typename F>
std::string capture_stderr(F f);

#include <gtest/gtest.h>

#include "engine/control/options.h"

// Suites that search: small quiet searches on one thread at level 2, with
// the shipped weights; the options are restored after the suite.
class EngineTest : public testing::Test {
protected:
	static void SetUpTestSuite();
	static void TearDownTestSuite();
	static Options saved;
};

template <typename F>
std::string capture_stdout(F f)
{
	testing::internal::CaptureStdout();
	f();
	std::fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

template <typename F>
std::string capture_stderr(F f)
{
	testing::internal::CaptureStderr();
	f();
	std::fflush(stderr);
	return testing::internal::GetCapturedStderr();
}
