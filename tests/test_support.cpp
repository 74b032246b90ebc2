/*
 * Helpers that build the engine's global tables once per process, remove temporary directories at
 * the end, find moves the slow square-by-square way, generate random positions, and run programs
 * as child processes. run_program feeds input from a file and run_session through a pipe. Both
 * fork and hand over to exec_child, which sends stdout and stderr to files that the parent reads
 * back once the child ends. EngineTest saves the global options before a suite changes them and
 * restores them afterwards.
 */
#include "tests/test_support.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/search/search.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The global tables, built once as the program does at start-up.
struct TablesEnvironment : testing::Environment {
	void SetUp() override
	{
		edge_stability_init();
		hash_code_init();
		hash_move_init();
	}
};
// Registering at namespace scope adds the environment before any test runs, so SetUp builds the
// tables first.
const auto* const tables_environment = testing::AddGlobalTestEnvironment(new TablesEnvironment);

// The directories the tests made, removed when the last test of the process
// has run: a test that fails still gets its files removed, and one that
// crashes leaves them for a look.
std::vector<std::string> temp_directories;
struct TempDirectoriesEnvironment : testing::Environment {
	void TearDown() override
	{
		std::error_code ignored;
		for (const auto& dir : temp_directories) std::filesystem::remove_all(dir, ignored);
		temp_directories.clear();
	}
};
const auto* const temp_environment = testing::AddGlobalTestEnvironment(new TempDirectoriesEnvironment);

const int direction[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

} // namespace

u64 reference_flip(int x, u64 player, u64 opponent)
{
	u64 flipped = 0;
	for (const auto& d : direction) {
		u64 run = 0;
		// Steps from square x (column x%8, row x/8) one square at a time, collecting opponent
		// discs until it reaches the edge or a square without an opponent disc.
		int c = x % 8 + d[0], r = x / 8 + d[1];
		for (; 0 <= c && c < 8 && 0 <= r && r < 8 && (opponent >> (c + 8 * r) & 1); c += d[0], r += d[1])
			run |= 1ULL << (c + 8 * r);
		// The run counts only if it ends on a player disc; a run that stops at the edge or on an
		// empty square flips nothing.
		if (0 <= c && c < 8 && 0 <= r && r < 8 && (player >> (c + 8 * r) & 1)) flipped |= run;
	}
	return flipped;
}

u64 reference_moves(u64 player, u64 opponent)
{
	u64 moves = 0;
	for (int x = 0; x < 64; ++x)
		if (!((player | opponent) >> x & 1) && reference_flip(x, player, opponent)) moves |= 1ULL << x;
	return moves;
}

std::vector<Board> random_positions(int n, u64 seed)
{
	std::vector<Board> positions;
	Random r;
	random_seed(&r, seed);
	while (static_cast<int>(positions.size()) < n) {
		Board b;
		board_init(&b);
		const int stop = static_cast<int>(random_get(&r) % 64);
		// Each game stops after a random number of plies below 64, or earlier when neither side
		// can move; a stop of 0 adds nothing, and games repeat until n positions are collected.
		for (int ply = 0; ply < stop && static_cast<int>(positions.size()) < n; ++ply) {
			u64 moves = reference_moves(b.player, b.opponent);
			if (moves == 0) {
				// A pass is not recorded as a position; the turn simply swaps.
				if (reference_moves(b.opponent, b.player) == 0) break;
				board_pass(&b);
				continue;
			}
			// Clears the k lowest set bits, so first_bit picks the k-th legal move: with moves on
			// squares 19, 26 and 37 and k = 2, 37 remains.
			for (u64 k = random_get(&r) % static_cast<u64>(bit_count(moves)); k; --k) moves &= moves - 1;
			const int x = first_bit(moves);
			const u64 f = reference_flip(x, b.player, b.opponent);
			// Plays the move and swaps sides in one step: the mover's discs plus the flips and the
			// new disc become the opponent, and the opponent minus the flips becomes the player.
			b = {b.opponent ^ f, b.player ^ (f | x_to_bit[x])};
			positions.push_back(b);
		}
	}
	return positions;
}

std::string find_program(const std::string& name)
{
	const char* path = std::getenv("PATH");
	std::istringstream dirs(std::string(path ? path : "") + ":/usr/games");
	for (std::string dir; std::getline(dirs, dir, ':');)
		if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
	return "";
}

std::string make_temp_directory()
{
	std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vexo-test-XXXXXX");
	// Only created directories are recorded for removal; on failure the unreplaced pattern is
	// still returned.
	if (mkdtemp(pattern.data()) == nullptr)
		ADD_FAILURE() << "cannot create a temporary directory";
	else
		temp_directories.push_back(pattern);
	return pattern;
}

std::string read_file(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

// In the child: the working directory, the output files, then the program.
[[noreturn]] static void exec_child(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                                    const std::string& out, const std::string& err)
{
	// Exit status 127 tells the parent that the setup or the exec failed.
	if (chdir(dir.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(127);
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(program.c_str()));
	for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);
	execv(program.c_str(), argv.data());
	_exit(127);
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                          const std::string& input)
{
	const std::string dir = directory.empty() ? make_temp_directory() : directory;
	const std::string in = dir + "/stdin.txt", out = dir + "/stdout.txt", err = dir + "/stderr.txt";
	// The input is written to a file first, and the child reads it as stdin.
	std::ofstream(in, std::ios::binary) << input;

	const pid_t pid = fork();
	if (pid == 0) {
		if (!std::freopen(in.c_str(), "r", stdin)) _exit(127);
		exec_child(program, args, dir, out, err);
	}
	int status = -1;
	waitpid(pid, &status, 0);
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

ProgramResult run_session(const std::string& program, const std::vector<std::string>& args, const std::vector<Paced>& input,
                          int timeout_s)
{
	const std::string dir = make_temp_directory();
	const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
	int pipe_fd[2];
	if (pipe(pipe_fd) != 0) return {-1, "", "pipe failed"};
	const pid_t pid = fork();
	if (pid == 0) {
		close(pipe_fd[1]);
		if (dup2(pipe_fd[0], 0) < 0) _exit(127);
		exec_child(program, args, dir, out, err);
	}
	close(pipe_fd[0]);
	signal(SIGPIPE, SIG_IGN); // a program that quits early must not end the tests
	for (const Paced& p : input) {
		// Waits in 10 ms steps for `after` to appear in the output file, and after timeout_s
		// seconds gives up and writes anyway.
		for (int waited = 0; !p.after.empty() && read_file(out).find(p.after) == std::string::npos && waited < timeout_s * 1000; waited += 10)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		std::this_thread::sleep_for(std::chrono::milliseconds(p.delay_ms));
		for (size_t done = 0; done < p.text.size();) {
			const ssize_t n = write(pipe_fd[1], p.text.data() + done, p.text.size() - done);
			// A failed write, such as after the program has quit, drops the rest of this piece.
			if (n <= 0) break;
			done += static_cast<size_t>(n);
		}
	}
	// Closing the write end gives the program the end of its input.
	close(pipe_fd[1]);
	int status = -1;
	for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
		if (waited > timeout_s * 1000) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return {-1, read_file(out), read_file(err)};
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

void solve_start_and_stop(Search* search, int ms)
{
	Board b;
	board_init(&b);
	search_set_board(search, &b, BLACK);
	search->options.depth = 60;
	search->options.selectivity = 5;
	search->options.verbosity = 0;
	std::thread stopper([&] {
		while (search->stop != RUNNING) std::this_thread::yield();
		std::this_thread::sleep_for(std::chrono::milliseconds(ms));
		search_request_stop(search, STOP_USER);
	});
	search_go(search);
	stopper.join();
}

Options EngineTest::saved;

void EngineTest::SetUpTestSuite()
{
	// The options are saved before they change, so TearDownTestSuite can restore them for later
	// suites.
	saved = options;
	options.hash_table_size = 16;
	options.verbose = 0;
	options.n_tasks = 1;
	options.level = 2;
	level_init();
	eval_open(VEXO_DATA_DIR "/eval.dat");
}

void EngineTest::TearDownTestSuite()
{
	options = saved;
}
