#include "tests/support/nboard_referee.h"

#include "engine/board/move.h"
#include "tests/test_support.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
	return left > 0 ? static_cast<int>(left) : 0;
}

// One move of a move text: its square, PASS, or NOMOVE for anything else.
int square_of(const std::string& text, size_t i)
{
	const char s[3] = {text[i], i + 1 < text.size() ? text[i + 1] : '\0', '\0'};
	return string_to_coordinate(s);
}

bool play_square(Board* board, int x)
{
	if (x < 0 || x >= 64 || ((board->player | board->opponent) & x_to_bit[x])) return false;
	Move move;
	board_get_move(board, x, &move);
	if (move.flipped == 0) return false;
	board_play(board, &move);
	return true;
}

std::string upper(std::string s)
{
	for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return s;
}

// The moves of a text with every pass written out, passes where the side
// to move has none added; empty with `ok` false at an illegal move.
std::vector<int> replay(const std::string& moves, Board* board, int* colour, bool* ok)
{
	board_init(board);
	*colour = BLACK;
	*ok = true;
	std::vector<int> played;
	for (size_t i = 0; i + 1 < moves.size(); i += 2) {
		const int x = square_of(moves, i);
		if (board_must_pass(board)) {
			board_pass(board);
			*colour = !*colour;
			played.push_back(PASS);
			if (x == PASS) continue;
		}
		if (!play_square(board, x)) {
			*ok = false;
			return {};
		}
		*colour = !*colour;
		played.push_back(x);
	}
	return played;
}

} // namespace

NBoardEngine::NBoardEngine(const std::vector<std::string>& command, const std::string& directory)
{
	static std::atomic<int> count{0};
	error_file_ = directory + "/stderr-" + std::to_string(count++) + ".txt";
	std::signal(SIGPIPE, SIG_IGN); // an engine that dies must not end the tests
	int to[2], from[2];
	if (pipe2(to, O_CLOEXEC) != 0) return;
	if (pipe2(from, O_CLOEXEC) != 0) {
		close(to[0]);
		close(to[1]);
		return;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		const int err = open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (chdir(directory.c_str()) != 0 || err < 0 || dup2(to[0], 0) < 0 || dup2(from[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
		std::vector<char*> argv;
		for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(to[0]);
	close(from[1]);
	if (pid < 0) {
		close(to[1]);
		close(from[0]);
		return;
	}
	pid_ = pid;
	in_ = to[1];
	out_ = from[0];
}

NBoardEngine::~NBoardEngine()
{
	kill_now();
}

bool NBoardEngine::send(const std::string& line)
{
	if (in_ < 0) return false;
	const std::string text = line + "\n";
	for (size_t done = 0; done < text.size();) {
		const ssize_t n = write(in_, text.data() + done, text.size() - done);
		if (n <= 0) return false;
		done += static_cast<size_t>(n);
	}
	return true;
}

bool NBoardEngine::read_line(std::string* line, int timeout_ms)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	for (;;) {
		const size_t end = pending_.find('\n');
		if (end != std::string::npos) {
			*line = pending_.substr(0, end);
			if (!line->empty() && line->back() == '\r') line->pop_back();
			pending_.erase(0, end + 1);
			return true;
		}
		if (out_ < 0) return false;
		pollfd p = {out_, POLLIN, 0};
		if (poll(&p, 1, ms_left(deadline)) <= 0) return false;
		char buffer[65536];
		const ssize_t n = read(out_, buffer, sizeof buffer);
		if (n <= 0) return false;
		pending_.append(buffer, static_cast<size_t>(n));
	}
}

bool NBoardEngine::wait_for(const std::string& prefix, int timeout_ms, std::vector<std::string>* seen)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	std::string line;
	while (read_line(&line, ms_left(deadline))) {
		if (seen) seen->push_back(line);
		if (line.compare(0, prefix.size(), prefix) == 0) return true;
	}
	return false;
}

bool NBoardEngine::sync(int n, int timeout_ms, std::vector<std::string>* seen)
{
	const std::string pong = "pong " + std::to_string(n);
	if (!send("ping " + std::to_string(n))) return false;
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	std::string line;
	while (read_line(&line, ms_left(deadline))) {
		if (seen) seen->push_back(line);
		if (line == pong) return true;
	}
	return false;
}

int NBoardEngine::quit(int timeout_ms)
{
	if (pid_ <= 0) return -1;
	send("quit");
	close(in_);
	in_ = -1;
	int status = 0;
	for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; waited += 5) {
		if (waited > timeout_ms) {
			kill_now();
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	pid_ = -1;
	close(out_);
	out_ = -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void NBoardEngine::kill_now()
{
	if (pid_ > 0) {
		kill(pid_, SIGKILL);
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
	}
	if (in_ >= 0) close(in_);
	if (out_ >= 0) close(out_);
	in_ = out_ = -1;
}

std::string NBoardEngine::errors() const
{
	return read_file(error_file_);
}

std::vector<std::string> nboard_vexo_command(const std::string& directory, const std::vector<std::string>& extra)
{
	std::vector<std::string> command = {VEXO_PROGRAM, "-nboard", "-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file",
	                                    directory + "/none.dat", "-n", "1"};
	command.insert(command.end(), extra.begin(), extra.end());
	return command;
}

bool nboard_play_moves(const std::string& moves, Board* board, int* colour)
{
	bool ok;
	replay(moves, board, colour, &ok);
	return ok;
}

std::string nboard_ggf(const std::string& moves)
{
	std::string ggf = "(;GM[Othello]PC[referee]PB[black]PW[white]RE[?]TI[15:00]TY[8]BO[8 "
	                  "---------------------------O*------*O--------------------------- *]";
	Board board;
	int colour;
	bool ok;
	const std::vector<int> played = replay(moves, &board, &colour, &ok);
	int mover = BLACK;
	for (const int x : played) {
		char text[4];
		ggf += std::string(mover == BLACK ? "B[" : "W[") + move_to_string(x, BLACK, text) + "]";
		mover = !mover;
	}
	return ggf + ";)";
}

NBoardGameResult nboard_referee_game(const NBoardSide& black, const NBoardSide& white, const std::string& opening, int timeout_ms)
{
	NBoardGameResult r;
	Board board;
	int colour;
	bool ok;
	const std::vector<int> played = replay(opening, &board, &colour, &ok);
	if (!ok) {
		r.failure = "illegal opening " + opening;
		return r;
	}
	for (const int x : played) {
		char text[4];
		r.moves += move_to_string(x, WHITE, text);
	}
	const std::string directory = make_temp_directory();
	const NBoardSide* side[2] = {&black, &white};
	std::unique_ptr<NBoardEngine> engine[2];
	const char* const name[2] = {"black", "white"};
	for (int c = BLACK; c <= WHITE; ++c) {
		engine[c] = std::make_unique<NBoardEngine>(side[c]->command, directory);
		const bool sent = engine[c]->send("nboard 2") && engine[c]->send("set depth " + std::to_string(side[c]->level)) &&
		                  engine[c]->send("set game " + nboard_ggf(opening));
		if (!engine[c]->running() || !sent) r.failure = std::string("cannot start ") + name[c] + "'s engine";
	}
	// Both sides take every move: a board program keeps both engines on
	// the game's position.
	const auto both = [&](const std::string& line) {
		for (auto& e : engine)
			if (!e->send(line) && r.failure.empty()) r.failure = "an engine stopped reading";
	};
	for (int k = 1; r.failure.empty() && !board_is_game_over(&board); ++k) {
		if (board_must_pass(&board)) {
			both("move PA");
			board_pass(&board);
			colour = !colour;
			r.moves += "pa";
			continue;
		}
		NBoardEngine& e = *engine[colour];
		std::vector<std::string> seen;
		if (!e.sync(k, timeout_ms)) {
			r.hung = true;
			r.failure = std::string(name[colour]) + " did not answer ping " + std::to_string(k);
			break;
		}
		if (!e.send("go") || !e.wait_for("=== ", timeout_ms, &seen)) {
			r.hung = true;
			r.failure = std::string(name[colour]) + " did not answer go after " + r.moves;
			break;
		}
		const std::string reply = seen.back().substr(4);
		// "=== F5" or "=== F5/eval/time"
		const bool well_formed = reply.size() == 2 || (reply.size() > 2 && reply[2] == '/');
		const int x = square_of(reply, 0);
		if (!well_formed || !play_square(&board, x)) {
			r.legal = false;
			r.failure = std::string(name[colour]) + " played \"" + seen.back() + "\" after " + r.moves;
			break;
		}
		both("move " + upper(reply));
		char text[4];
		r.moves += move_to_string(x, WHITE, text);
		colour = !colour;
	}
	// Both engines must have taken every move: each answers a last ping.
	for (int c = BLACK; c <= WHITE && r.failure.empty(); ++c) {
		if (!engine[c]->sync(1000000 + c, timeout_ms)) {
			r.hung = true;
			r.failure = std::string(name[c]) + " did not answer the last ping";
		}
	}
	r.finished = r.failure.empty() && board_is_game_over(&board);
	for (int c = BLACK; c <= WHITE; ++c) {
		if (r.hung) engine[c]->kill_now();
		else r.exit_status[c] = engine[c]->quit(timeout_ms);
		r.errors[c] = engine[c]->errors();
	}
	const int black_to_move = colour == BLACK;
	r.black = bit_count(black_to_move ? board.player : board.opponent);
	r.white = bit_count(black_to_move ? board.opponent : board.player);
	const int empties = 64 - r.black - r.white;
	r.score = r.black - r.white + (r.black > r.white ? empties : r.black < r.white ? -empties : 0);
	return r;
}
