// The desktop program on a virtual display with the real engine: the
// settings dialog at launch, moves clicked on the board and the engine's
// replies, menu commands (undo, save, new, open), a whole game at the mouse,
// and quitting — all checked from screenshots.
#include "frontend/files/game_file.h"
#include "frontend/model/game.h"
#include "frontend/model/turn.h"

#include "tests/support/virtual_display.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <thread>

using namespace mivaro;

namespace {

// The default board is green, which nothing else in the window is.
bool near_board(const std::uint8_t* p)
{
	return p[1] > p[0] + 40 && p[1] > p[2] + 20;
}

// Where the board is on the screen: its top left corner and the pixels of
// one of its units.
struct BoardSpot {
	int x0 = 0, y0 = 0;
	double scale = 1;
	bool found = false;
};
BoardSpot find_board(const Screenshot& shot)
{
	int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
	for (int y = 0; y < shot.height; ++y)
		for (int x = 0; x < shot.width; ++x)
			if (near_board(shot.at(x, y))) {
				x0 = std::min(x0, x), x1 = std::max(x1, x);
				y0 = std::min(y0, y), y1 = std::max(y1, y);
			}
	return {x0, y0, (x1 - x0 + 1) / 307.0, x1 - x0 >= 100 && y1 - y0 >= 100};
}

// The 64 squares as seen, rank 1 first: 'X' black, 'O' white, '.' empty,
// '*' a legal-move mark; empty when no board is on the screen. The board is
// the largest patch of its colour; its squares are 34 of its 307 units
// apart.
std::string read_board(const Screenshot& shot)
{
	const BoardSpot spot = find_board(shot);
	if (!spot.found) return "";
	const int x0 = spot.x0, y0 = spot.y0;
	const double scale = spot.scale;
	std::string board;
	for (int r = 1; r <= 8; ++r)
		for (int c = 1; c <= 8; ++c) {
			// Beside the centre, where neither the legal-move mark nor the
			// disc's highlight is.
			const int x = x0 + static_cast<int>((34 * c + 5) * scale), y = y0 + static_cast<int>((34 * r + 5) * scale);
			const std::uint8_t* p = shot.at(x, y);
			const int light = (p[0] + p[1] + p[2]) / 3;
			// The mark is a small square at the centre of an empty cell.
			const std::uint8_t* centre = shot.at(x0 + static_cast<int>(34 * c * scale), y0 + static_cast<int>(34 * r * scale));
			if (near_board(p)) board += near_board(centre) ? '.' : '*';
			else board += light < 90 ? 'X' : light > 170 ? 'O' : '?';
		}
	return board;
}

Bopb position_of(const std::string& board, PieceType turn)
{
	Bopb bopb;
	empty_board(bopb);
	for (int i = 0; i < 64; ++i)
		bopb.board[square_of(i / 8 + 1, i % 8 + 1)] = board[i] == 'X' ? mivaro::BLACK : board[i] == 'O' ? mivaro::WHITE : mivaro::EMPTY;
	bopb.turn = turn;
	return bopb;
}

std::string without_marks(std::string board)
{
	for (char& c : board)
		if (c == '*') c = '.';
	return board;
}

std::string text_of(const Bopb& bopb)
{
	std::string board;
	for (int r = 1; r <= 8; ++r)
		for (int c = 1; c <= 8; ++c) {
			const PieceType p = bopb.board[square_of(r, c)];
			board += p == mivaro::BLACK ? 'X' : p == mivaro::WHITE ? 'O' : '.';
		}
	return board;
}

// The positions white's reply to d3 can lead to.
std::set<std::string> after_d3_and_reply()
{
	Bopb bopb;
	set_board(bopb);
	perform_move(bopb, square_of(3, 4));
	std::set<std::string> boards;
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq)
		if (is_square(sq) && m_examine(bopb, sq) > 0) {
			Bopb reply = bopb;
			perform_move(reply, sq);
			boards.insert(text_of(reply));
		}
	return boards;
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent)
{
	std::vector<pid_t> children;
	DIR* proc = opendir("/proc");
	while (const dirent* entry = proc ? readdir(proc) : nullptr) {
		std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
		std::string pid, name, state;
		pid_t ppid = 0;
		if (stat >> pid >> name >> state >> ppid && ppid == parent) children.push_back(std::atoi(pid.c_str()));
	}
	if (proc) closedir(proc);
	return children;
}

struct MivaroWindow : ::testing::Test {
	std::string dir = make_temp_directory();
	VirtualDisplay display{dir};
	pid_t mivaro = -1;
	std::string last_seen;

	void TearDown() override
	{
		if (mivaro > 0 && waitpid(mivaro, nullptr, WNOHANG) == 0) {
			kill(mivaro, SIGKILL);
			waitpid(mivaro, nullptr, 0);
		}
	}
	// In English, with its preferences and data in the test's folder.
	void start_mivaro(const std::string& program)
	{
		mivaro = display.start({program}, {"HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config", "XDG_DATA_HOME=" + dir + "/data-home",
		                                   "GDK_BACKEND=x11", "LANG=C", "LC_ALL=C", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory",
		                                   // GTK, GLib and fontconfig keep what they set up until the
		                                   // process ends, which the sanitizer build would report as
		                                   // leaks; the front-end's own units are leak-checked headless.
		                                   "ASAN_OPTIONS=detect_leaks=0"});
	}
	bool wait_for_board(const std::function<bool(const std::string&)>& wanted, int seconds)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		while (std::chrono::steady_clock::now() < deadline) {
			last_seen = read_board(display.screenshot());
			if (wanted(last_seen)) return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		}
		return false;
	}
	bool settings_dialog_accepted()
	{
		if (display.run({"timeout", "20", "xdotool", "search", "--sync", "--name", "Game Settings"}) != 0) return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		return display.run({"xdotool", "key", "Return"}) == 0;
	}
	// Clicks on the square `clicks` times: once selects it, a second time
	// plays it.
	void click(int row, int column, int clicks)
	{
		const BoardSpot spot = find_board(display.screenshot());
		const int x = spot.x0 + static_cast<int>(34 * column * spot.scale), y = spot.y0 + static_cast<int>(34 * row * spot.scale);
		display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
	}
	// Clicks the square and confirms it with Return.
	void play(int row, int column)
	{
		click(row, column, 1);
		display.run({"xdotool", "key", "Return"});
	}
	std::string log() const { return read_file(dir + "/program.log"); }
};

bool can_move(const Bopb& bopb)
{
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq)
		if (is_square(sq) && m_examine(bopb, sq) > 0) return true;
	return false;
}

// The program copied beside a copy of the engine with a vexo.ini of level 1,
// the data linked in: the whole path from the engine's folder is used.
std::string install_low_level(const std::string& dir)
{
	const std::string bin = dir + "/bin";
	std::filesystem::create_directories(bin);
	std::filesystem::copy_file(MIVARO_PROGRAM, bin + "/mivaro");
	std::filesystem::copy_file(std::string(VEXO_BUILD_DIR) + "/vexo", bin + "/vexo");
	std::filesystem::copy_file(std::string(VEXO_BUILD_DIR) + "/vexo-generic", bin + "/vexo-generic");
	std::filesystem::create_directory_symlink(VEXO_DATA_DIR, dir + "/data");
	std::ofstream(bin + "/vexo.ini") << "set level = 1\nn-tasks 1\nponder off\n";
	return bin + "/mivaro";
}

TEST_F(MivaroWindow, PlaysAgainstTheEngineUndoesSavesStartsAnewOpensAndQuits)
{
	if (!display.ready() || find_program("xdotool").empty() || find_program("import").empty())
		GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick's import is not installed (Debian packages xvfb, xdotool, imagemagick)";
	Bopb start;
	set_board(start);
	const std::string initial = text_of(start);
	const std::set<std::string> replies = after_d3_and_reply();
	auto is_initial = [&](const std::string& board) { return without_marks(board) == initial; };
	auto is_reply = [&](const std::string& board) { return replies.count(without_marks(board)) > 0; };

	start_mivaro(MIVARO_PROGRAM);
	// The settings dialog opens at launch; its defaults: the person plays
	// black against the engine.
	ASSERT_TRUE(settings_dialog_accepted()) << log();
	ASSERT_TRUE(wait_for_board(is_initial, 20)) << last_seen << "\n" << log();
	play(3, 4);
	ASSERT_TRUE(wait_for_board(is_reply, 30)) << "no reply to d3 on the board: " << last_seen << "\n" << log();
	const std::vector<pid_t> engines = children_of(mivaro);
	ASSERT_EQ(engines.size(), 1u) << "one engine process";

	// Undo takes back the person's move and the engine's reply.
	display.run({"xdotool", "key", "ctrl+z"});
	ASSERT_TRUE(wait_for_board(is_initial, 10)) << "Undo: " << last_seen;
	play(3, 4);
	ASSERT_TRUE(wait_for_board(is_reply, 30)) << last_seen;
	const std::string played = without_marks(last_seen);
	// Save: the file chooser proposes a name with the games' suffix; a
	// typed path replaces the name.
	display.run({"xdotool", "key", "ctrl+s"});
	ASSERT_EQ(display.run({"timeout", "20", "xdotool", "search", "--sync", "--name", "Save"}), 0) << log();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	display.run({"xdotool", "type", dir + "/saved"});
	display.run({"xdotool", "key", "Return"});
	GameRecType saved;
	for (int i = 0; i < 50 && read_game_file(dir + "/saved.mivaro", saved).failed(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_EQ(saved.cur_idx - saved.start_idx, 2) << "the saved game holds d3 and the reply";
	EXPECT_EQ(saved.moves[saved.start_idx].line[0], square_of(3, 4));
	// New game: the dialog again, then the start.
	display.run({"xdotool", "key", "ctrl+n"});
	ASSERT_TRUE(settings_dialog_accepted()) << log();
	ASSERT_TRUE(wait_for_board(is_initial, 10)) << "New game: " << last_seen;
	// Open: the saved game comes back on the board.
	display.run({"xdotool", "key", "ctrl+o"});
	ASSERT_EQ(display.run({"timeout", "20", "xdotool", "search", "--sync", "--name", "Open"}), 0) << log();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	display.run({"xdotool", "type", dir + "/saved.mivaro"});
	display.run({"xdotool", "key", "Return"});
	ASSERT_TRUE(wait_for_board([&](const std::string& board) { return without_marks(board) == played; }, 10))
	    << "Open: " << last_seen << "\n" << log();

	display.run({"xdotool", "key", "ctrl+q"});
	int status = -1;
	for (int i = 0; i < 100 && waitpid(mivaro, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_TRUE(WIFEXITED(status)) << "the program did not quit\n" << log();
	EXPECT_EQ(WEXITSTATUS(status), 0);
	mivaro = -1;
	EXPECT_NE(kill(engines[0], 0), 0) << "the engine outlived the program";
}

// A person plays black at the mouse to the end of the game: each turn the
// first marked square is clicked twice; a turn without a move is passed
// from the Move menu's shortcut.
TEST_F(MivaroWindow, APersonPlaysAWholeGameAtTheMouse)
{
	if (!display.ready() || find_program("xdotool").empty() || find_program("import").empty())
		GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick's import is not installed (Debian packages xvfb, xdotool, imagemagick)";
	start_mivaro(install_low_level(dir));
	ASSERT_TRUE(settings_dialog_accepted()) << log();
	int moves = 0, passes = 0;
	std::string board;
	for (int turn = 0; turn < 80; ++turn) {
		// Until the position stands still (no disc turning over) and either
		// it is black's turn (marks, or a forced pass) or the game is over.
		// A disc caught mid-turn is a thin upright ellipse, which reads as a
		// mark; on a slow host two screenshots can catch the same frame, so
		// the marks must also be exactly black's legal moves.
		bool ready = false;
		std::string previous;
		for (int wait = 0; wait < 150 && !ready; ++wait) {
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			board = read_board(display.screenshot());
			if (board.size() != 64 || board.find('?') != std::string::npos || board != previous) {
				previous = board;
				continue;
			}
			const Bopb black = position_of(board, mivaro::BLACK), white = position_of(board, mivaro::WHITE);
			const bool over = !can_move(black) && !can_move(white);
			bool marks_legal = true;
			for (int i = 0; i < 64; ++i)
				marks_legal = marks_legal && (board[i] == '*') == (m_examine(black, square_of(i / 8 + 1, i % 8 + 1)) > 0);
			const bool marked = board.find('*') != std::string::npos;
			ready = over || (marked && marks_legal) || (!marked && !can_move(black) && wait > 10);
		}
		ASSERT_TRUE(ready) << "the board did not settle on black's legal moves: " << board << "\n" << log();
		const Bopb black = position_of(board, mivaro::BLACK);
		if (!can_move(black) && !can_move(position_of(board, mivaro::WHITE))) break;
		const std::size_t mark = board.find('*');
		if (mark == std::string::npos) {
			display.run({"xdotool", "key", "ctrl+space"});
			++passes;
		} else {
			click(static_cast<int>(mark) / 8 + 1, static_cast<int>(mark) % 8 + 1, 2);
			++moves;
		}
		// The move is on the board before the next turn is looked for.
		const std::string before = without_marks(board);
		for (int wait = 0; wait < 50 && without_marks(read_board(display.screenshot())) == before && mark != std::string::npos; ++wait)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	const std::string final_board = without_marks(board);
	EXPECT_GE(moves, 15) << final_board;
	int discs = 0;
	for (const char c : final_board) discs += c != '.';
	EXPECT_GE(discs, 30) << final_board;
	display.run({"xdotool", "key", "ctrl+q"});
	int status = -1;
	for (int i = 0; i < 100 && waitpid(mivaro, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_TRUE(WIFEXITED(status)) << log();
	mivaro = -1;
	std::printf("a whole game at the mouse: %d moves, %d passes, %d discs\n", moves, passes, discs);
}

} // namespace
