// Latencies of the text protocol as a driving program sees them: start-up
// to the first prompt, "go" at level 1 to the move (from a search, and in
// a position a small book holds, played from the book and searched), and
// a "stop" line to the move of a two-thread search that would otherwise
// never end, and a "quit" line to the end of the process during such a
// search; with -nboard, "ping" to "pong" on an idle engine; with -xboard,
// "exit" from an analysis of the start (two threads) to the "pong" after it.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// "go" at level 1 after f5d6, ten times, with the engine's extra
// arguments.
std::vector<double> go_after_f5d6(const std::vector<std::string>& args)
{
	std::vector<double> v;
	for (int i = 0; i < 10; ++i) {
		const Engine e = start(args);
		wait_for(e, ">");
		const auto t = Clock::now();
		send(e, "play f5d6\ngo\n");
		wait_for(e, "Vexo plays");
		v.push_back(ms_since(t));
		finish(e);
	}
	return v;
}

// A hundred "ping" lines to an idle NBoard engine, each timed to its
// "pong".
std::vector<double> nboard_ping(const std::string& vexo, const std::string& weights, const std::string& book)
{
	const Engine e = start({vexo, "-nboard", "-eval-file", weights, "-book-file", book, "-n", "1"});
	send(e, "nboard 2\nping 0\n");
	wait_for(e, "pong 0\n");
	std::vector<double> v;
	for (int i = 1; i <= 100; ++i) {
		const std::string n = std::to_string(i);
		const auto t = Clock::now();
		send(e, "ping " + n + "\n");
		wait_for(e, ("pong " + n + "\n").c_str());
		v.push_back(ms_since(t));
	}
	send(e, "quit\n");
	finish(e);
	return v;
}

// Ten analyses of the start at level 60, each left after a second by
// "exit"; the "ping" behind it is answered once the analysis has stopped.
std::vector<double> xboard_analysis_exit(const std::string& vexo, const std::string& weights, const std::string& book)
{
	std::vector<double> v;
	for (int i = 0; i < 10; ++i) {
		const Engine e = start({vexo, "-xboard", "-eval-file", weights, "-book-file", book, "-n", "2"});
		send(e, "xboard\nprotover 2\nnew\nanalyze\n");
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		const auto t = Clock::now();
		send(e, "exit\nping 1\n");
		wait_for(e, "pong 1\n");
		v.push_back(ms_since(t));
		send(e, "quit\n");
		finish(e);
	}
	return v;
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
	// A book holding the position after f5d6, built by the engine; the
	// book file it works on is a temporary one too, since the engine saves
	// its book there at the end.
	char pattern[] = "/tmp/vexo-latency-XXXXXX";
	if (mkdtemp(pattern) == nullptr) return 1;
	const std::string dir = pattern, book = dir + "/b.dat", scratch = dir + "/scratch.dat";
	const Engine builder = start({vexo, "-eval-file", weights, "-q", "-book-file", scratch});
	send(builder, "book new 1 50\nplay f5d6c3\nbook store\nbook save " + book + "\nquit\n");
	finish(builder);
	if (access(book.c_str(), R_OK) != 0) std::fprintf(stderr, "the engine made no book: both f5d6 figures are searches\n");
	const std::vector<std::string> with_book = {vexo, "-eval-file", weights, "-q", "-l", "1", "-book-file", book};
	std::vector<std::string> without_book = with_book;
	without_book.insert(without_book.end(), {"-book-usage", "off"});
	const std::vector<double> from_book = go_after_f5d6(with_book), searched = go_after_f5d6(without_book);
	const std::vector<double> pings = nboard_ping(vexo, weights, book);
	const std::vector<double> analysis_exit = xboard_analysis_exit(vexo, weights, book);
	for (const std::string& f : {book, scratch, scratch + ".store"}) std::remove(f.c_str());
	rmdir(dir.c_str());

	report("start-up to the first prompt", ready);
	report("go to the move (level 1, after f5)", reply);
	report("go to a book move (level 1, after f5d6)", from_book);
	report("go to the move, book off (level 1, f5d6)", searched);
	report("stop line to the move (2 tasks, level 60)", stop);
	report("quit line to the end (2 tasks, level 60)", quit);
	report("ping to pong, idle (-nboard)", pings);
	report("analysis exit to pong (-xboard, 2 tasks)", analysis_exit);
}
