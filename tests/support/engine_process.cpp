/*
 * Runs an engine as a child process connected by two pipes and talks to it line by line. The
 * constructor forks and execs the command in the given directory, with stdin and stdout on the
 * pipes and stderr in a file numbered per instance. send writes whole lines, and read_line buffers
 * output in pending_ until a newline appears. wait_for and sync build on read_line, each under one
 * overall deadline. quit or kill_now ends the child and closes both descriptors; the destructor
 * calls kill_now.
 */
#include "tests/support/engine_process.h"

#include "tests/test_support.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamps at 0 because poll treats a negative timeout as waiting forever.
int ms_left(Clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
	return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& command, const std::string& directory)
{
	static std::atomic<int> count{0};
	error_file_ = directory + "/stderr-" + std::to_string(count++) + ".txt";
	std::signal(SIGPIPE, SIG_IGN); // an engine that dies must not end the tests
	int to[2], from[2];
	// O_CLOEXEC keeps these pipe ends out of other children. dup2 in the child produces
	// descriptors without the flag, so 0, 1 and 2 survive the exec.
	if (pipe2(to, O_CLOEXEC) != 0) return;
	if (pipe2(from, O_CLOEXEC) != 0) {
		close(to[0]);
		close(to[1]);
		return;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		// The error file is opened before chdir, so a relative directory is still resolved from
		// the parent's working directory.
		const int err = open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (chdir(directory.c_str()) != 0 || err < 0 || dup2(to[0], 0) < 0 || dup2(from[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
		std::vector<char*> argv;
		for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	// The parent closes the child's ends; otherwise read would never see end of output after the
	// engine exits.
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

EngineProcess::~EngineProcess()
{
	kill_now();
}

bool EngineProcess::send(const std::string& line)
{
	if (in_ < 0) return false;
	const std::string text = line + "\n";
	// write may take only part of the text, so it is called until every byte is sent. With SIGPIPE
	// ignored, a dead reader shows up as a failed write.
	for (size_t done = 0; done < text.size();) {
		const ssize_t n = write(in_, text.data() + done, text.size() - done);
		if (n <= 0) return false;
		done += static_cast<size_t>(n);
	}
	return true;
}

bool EngineProcess::read_line(std::string* line, int timeout_ms)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	for (;;) {
		// pending_ keeps bytes past the last newline for the next call.
		const size_t end = pending_.find('\n');
		if (end != std::string::npos) {
			*line = pending_.substr(0, end);
			if (!line->empty() && line->back() == '\r') line->pop_back();
			pending_.erase(0, end + 1);
			return true;
		}
		if (out_ < 0) return false;
		pollfd p = {out_, POLLIN, 0};
		// A timeout or a poll error returns false, and a partial line stays in pending_.
		if (poll(&p, 1, ms_left(deadline)) <= 0) return false;
		char buffer[65536];
		const ssize_t n = read(out_, buffer, sizeof buffer);
		if (n <= 0) return false;
		pending_.append(buffer, static_cast<size_t>(n));
	}
}

bool EngineProcess::wait_for(const std::string& prefix, int timeout_ms, std::vector<std::string>* seen)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	std::string line;
	// Every read gets only what remains of the single overall deadline.
	while (read_line(&line, ms_left(deadline))) {
		if (seen) seen->push_back(line);
		if (line.compare(0, prefix.size(), prefix) == 0) return true;
	}
	return false;
}

bool EngineProcess::sync(int n, int timeout_ms, std::vector<std::string>* seen)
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

int EngineProcess::quit(int timeout_ms)
{
	if (pid_ <= 0) return -1;
	send("quit");
	// Closing the input also gives the engine end of file if it ignores "quit".
	close(in_);
	in_ = -1;
	int status = 0;
	// Polls every 5 ms. waited counts the sleeps rather than measuring real time.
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

void EngineProcess::kill_now()
{
	if (pid_ > 0) {
		kill(pid_, SIGKILL);
		// Waiting after SIGKILL reaps the child so that no zombie is left behind.
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
	}
	if (in_ >= 0) close(in_);
	if (out_ >= 0) close(out_);
	in_ = out_ = -1;
}

std::string EngineProcess::errors() const
{
	return read_file(error_file_);
}

std::vector<std::string> vexo_protocol_command(const std::string& protocol, const std::string& directory, const std::vector<std::string>& extra)
{
	std::vector<std::string> command = {VEXO_PROGRAM, protocol, "-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file",
	                                    directory + "/none.dat", "-n", "1"};
	command.insert(command.end(), extra.begin(), extra.end());
	return command;
}

