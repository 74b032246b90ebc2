// Latencies of the text protocol as a driving program sees them: start-up
// to the first prompt, "go" at level 1 to the move, and a "stop" line to
// the move of a two-thread search that would otherwise never end, and a
// "quit" line to the end of the process during such a search.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Engine {
	pid_t pid;
	int in;  // the engine's standard input
	int out; // its standard output
};

Engine start(const std::vector<std::string>& args)
{
	int to[2], from[2];
	if (pipe(to) != 0 || pipe(from) != 0) std::exit(1);
	const pid_t pid = fork();
	if (pid == 0) {
		dup2(to[0], 0);
		dup2(from[1], 1);
		close(to[1]);
		close(from[0]);
		std::vector<char*> argv;
		for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(to[0]);
	close(from[1]);
	return {pid, to[1], from[0]};
}

void send(const Engine& e, const std::string& line)
{
	if (write(e.in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::exit(1);
}

// Reads until the engine writes `text`.
void wait_for(const Engine& e, const char* text)
{
	std::string seen;
	char buffer[4096];
	while (seen.find(text) == std::string::npos) {
		const ssize_t n = read(e.out, buffer, sizeof buffer);
		if (n <= 0) return;
		seen.append(buffer, static_cast<size_t>(n));
	}
}

void finish(const Engine& e)
{
	close(e.in);
	char buffer[4096];
	while (read(e.out, buffer, sizeof buffer) > 0) {
	}
	close(e.out);
	waitpid(e.pid, nullptr, 0);
}

double ms_since(Clock::time_point t)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void report(const char* what, std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	std::printf("%-42s min %7.2f ms  median %7.2f ms  max %7.2f ms  (%zu runs)\n", what, v.front(), v[v.size() / 2], v.back(), v.size());
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 3) {
		std::fprintf(stderr, "usage: protocol_latency <vexo> <eval.dat>\n");
		return 1;
	}
	std::signal(SIGPIPE, SIG_IGN);
	const std::string vexo = argv[1], weights = argv[2];
	std::vector<double> ready, reply, stop, quit;
	for (int i = 0; i < 10; ++i) {
		auto t = Clock::now();
		const Engine e = start({vexo, "-eval-file", weights, "-q", "-l", "1"});
		wait_for(e, ">");
		ready.push_back(ms_since(t));
		t = Clock::now();
		send(e, "play f5\ngo\n");
		wait_for(e, "Vexo plays");
		reply.push_back(ms_since(t));
		finish(e);
	}
	for (int i = 0; i < 5; ++i) {
		const Engine e = start({vexo, "-eval-file", weights, "-q", "-l", "60", "-n", "2"});
		send(e, "play f5\ngo\n"); // past the forced opening: a real search
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		const auto t = Clock::now();
		send(e, "stop\n");
		wait_for(e, "Vexo plays");
		stop.push_back(ms_since(t));
		finish(e);
	}
	for (int i = 0; i < 5; ++i) {
		const Engine e = start({vexo, "-eval-file", weights, "-q", "-l", "60", "-n", "2"});
		send(e, "play f5\ngo\n");
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		const auto t = Clock::now();
		send(e, "quit\n");
		waitpid(e.pid, nullptr, 0);
		quit.push_back(ms_since(t));
		close(e.in);
		close(e.out);
	}
	report("start-up to the first prompt", ready);
	report("go to the move (level 1, after f5)", reply);
	report("stop line to the move (2 tasks, level 60)", stop);
	report("quit line to the end (2 tasks, level 60)", quit);
}
