// The desktop program on a virtual display with the real engine: the
// settings dialog at launch, a move clicked on the board and the engine's
// reply, menu commands, and quitting — all checked from screenshots.
#include "frontend/model/game.h"
#include "frontend/model/turn.h"

#include "tests/support/virtual_display.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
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

// The 64 squares as seen, rank 1 first: 'X' black, 'O' white, '.' empty;
// empty when no board is on the screen. The board is the largest patch of
// its colour; its squares are 34 of its 307 units apart.
std::string read_board(const Screenshot& shot)
{
	int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
	for (int y = 0; y < shot.height; ++y)
		for (int x = 0; x < shot.width; ++x)
			if (near_board(shot.at(x, y))) {
				x0 = std::min(x0, x), x1 = std::max(x1, x);
				y0 = std::min(y0, y), y1 = std::max(y1, y);
			}
	if (x1 - x0 < 100 || y1 - y0 < 100) return "";
	const double scale = (x1 - x0 + 1) / 307.0;
	std::string board;
	for (int r = 1; r <= 8; ++r)
		for (int c = 1; c <= 8; ++c) {
			// Beside the centre, where neither the legal-move mark nor the
			// disc's highlight is.
			const int x = x0 + static_cast<int>((34 * c + 5) * scale), y = y0 + static_cast<int>((34 * r + 5) * scale);
			const std::uint8_t* p = shot.at(x, y);
			const int light = (p[0] + p[1] + p[2]) / 3;
			board += near_board(p) ? '.' : light < 90 ? 'X' : light > 170 ? 'O' : '?';
		}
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
	// Clicks the square and confirms it with Return.
	void play(int row, int column)
	{
		const Screenshot shot = display.screenshot();
		int x0 = shot.width, y0 = shot.height, x1 = -1;
		for (int y = 0; y < shot.height; ++y)
			for (int x = 0; x < shot.width; ++x)
				if (near_board(shot.at(x, y))) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x);
		const double scale = (x1 - x0 + 1) / 307.0;
		const int x = x0 + static_cast<int>(34 * column * scale), y = y0 + static_cast<int>(34 * row * scale);
		display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
		display.run({"xdotool", "key", "Return"});
	}
	std::string log() const { return read_file(dir + "/program.log"); }
};

TEST_F(MivaroWindow, PlaysAgainstTheEngineFromTheMenusAndQuits)
{
	if (!display.ready() || find_program("xdotool").empty() || find_program("import").empty())
		GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick's import is not installed (Debian packages xvfb, xdotool, imagemagick)";
	Bopb start;
	set_board(start);
	const std::string initial = text_of(start);
	const std::set<std::string> replies = after_d3_and_reply();
	auto is_initial = [&](const std::string& board) { return board == initial; };
	auto is_reply = [&](const std::string& board) { return replies.count(board) > 0; };

	mivaro = display.start({MIVARO_PROGRAM}, {"HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config", "XDG_DATA_HOME=" + dir + "/data",
	                                          "GDK_BACKEND=x11", "LANG=C", "LC_ALL=C", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"});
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
	// New game: the dialog again, then the start.
	display.run({"xdotool", "key", "ctrl+n"});
	ASSERT_TRUE(settings_dialog_accepted()) << log();
	ASSERT_TRUE(wait_for_board(is_initial, 10)) << "New game: " << last_seen;

	display.run({"xdotool", "key", "ctrl+q"});
	int status = -1;
	for (int i = 0; i < 100 && waitpid(mivaro, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_TRUE(WIFEXITED(status)) << "the program did not quit\n" << log();
	EXPECT_EQ(WEXITSTATUS(status), 0);
	mivaro = -1;
	EXPECT_NE(kill(engines[0], 0), 0) << "the engine outlived the program";
}

} // namespace
