#include "frontend/link/engine_process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cpuid.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mivaro {

static bool executable(const std::string& path)
{
	return !path.empty() && access(path.c_str(), X_OK) == 0;
}

static std::string own_folder()
{
	char buffer[PATH_MAX];
	const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
	if (n <= 0) return "";
	const std::string exe(buffer, static_cast<size_t>(n));
	return exe.substr(0, exe.rfind('/'));
}

// LZCNT is bit 5 of ECX in the extended leaf (AMD named it ABM); not every
// compiler's __builtin_cpu_supports knows it by name.
static bool has_lzcnt()
{
	unsigned a, b, c, d;
	return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
}

std::string find_engine()
{
	__builtin_cpu_init();
	const bool modern = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && has_lzcnt();
	const std::string name = modern ? "vexo" : "vexo-generic";
	const std::string beside = own_folder() + "/" + name;
	if (executable(beside)) return beside;
	const char* path = std::getenv("PATH");
	std::string folders = path ? path : "";
	for (size_t begin = 0; begin <= folders.size();) {
		size_t end = folders.find(':', begin);
		if (end == std::string::npos) end = folders.size();
		const std::string candidate = folders.substr(begin, end - begin) + "/" + name;
		if (end > begin && executable(candidate)) return candidate;
		begin = end + 1;
	}
	return "";
}

EngineProcess::~EngineProcess()
{
	finish(0);
	close_output();
}

bool EngineProcess::fail(const char* tag)
{
	error_ = std::string(tag) + std::strerror(errno);
	return false;
}

bool EngineProcess::start(const std::string& program, const std::vector<std::string>& args)
{
	if (!executable(program)) return fail("[exec] ");
	// A write to an engine that has died must come back as an error to
	// report, not as a signal that ends the front-end.
	std::signal(SIGPIPE, SIG_IGN);
	// Close-on-exec everywhere: the child gets only the two ends dup2 gives
	// it, so no other engine keeps one of our pipes open and hides its end.
	int input[2], output[2];
	if (pipe2(input, O_CLOEXEC) != 0) return fail("[pipe] ");
	if (pipe2(output, O_CLOEXEC) != 0) {
		close(input[0]);
		close(input[1]);
		return fail("[pipe] ");
	}
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(program.c_str()));
	for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);

	const pid_t parent = getpid();
	pid_ = fork();
	if (pid_ == 0) {
		// The engine keeps searching after the end of its input (a piped
		// script's last "go" must finish), so a killed front-end would
		// leave it running: the kernel ends it with us instead.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != parent) _exit(1);
		dup2(input[0], STDIN_FILENO);
		dup2(output[1], STDOUT_FILENO);
		execv(program.c_str(), argv.data());
		static const char message[] = "Execv failed.\n";
		(void)!write(STDERR_FILENO, message, sizeof message - 1);
		_exit(1);
	}
	close(input[0]);
	close(output[1]);
	if (pid_ < 0) {
		close(input[1]);
		close(output[0]);
		return fail("[fork] ");
	}
	in_ = input[1];
	out_ = output[0];
	return true;
}

bool EngineProcess::write_line(const std::string& line)
{
	const std::string text = line + '\n';
	if (in_ < 0 || write(in_, text.data(), text.size()) <= 0) {
		if (in_ < 0) errno = EPIPE;
		return fail("[WritePipe] ");
	}
	return true;
}

int EngineProcess::finish(int timeout_ms)
{
	if (in_ >= 0) close(in_);
	in_ = -1;
	if (pid_ <= 0) return -1;
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
	for (;;) {
		const pid_t done = waitpid(pid_, &status, WNOHANG);
		if (done == pid_ || (done < 0 && errno != EINTR)) break;
		if (std::chrono::steady_clock::now() >= deadline) {
			kill(pid_, SIGKILL);
			waitpid(pid_, &status, 0);
			status = -1;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	pid_ = -1;
	return status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

void EngineProcess::close_output()
{
	if (out_ >= 0) close(out_);
	out_ = -1;
}

} // namespace mivaro
