/*
 * Runs a private Xvfb server through xvfb-run for the life of a test, starts programs on it, runs
 * commands such as import to their end, and reads the root window back as RGB pixels. The
 * constructor learns the display name and authority file from a file that a shell under xvfb-run
 * writes. Every later call passes both through /usr/bin/env. The destructor ends the server's
 * whole process group.
 */
#include "tests/support/virtual_display.h"

#include "tests/test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Each run looks for a free display from a number of its own, so two tests
// starting at once do not race for one.
VirtualDisplay::VirtualDisplay(const std::string& directory) : directory_(directory)
{
	const std::string xvfb_run = find_program("xvfb-run");
	if (xvfb_run.empty()) return;
	const std::string where = directory + "/display.txt";
	// The first display number to try comes from the pid, from 100 to 899, and -a lets xvfb-run
	// move on from there when that number is taken.
	const std::string number = std::to_string(100 + getpid() % 800);
	server_ = fork();
	if (server_ == 0) {
		setpgid(0, 0);
		const std::string script = "echo \"$DISPLAY $XAUTHORITY\" > '" + where + "'; exec sleep 600";
		execl(xvfb_run.c_str(), xvfb_run.c_str(), "-a", "-n", number.c_str(), "-s", "-screen 0 1024x768x24", "/bin/sh", "-c",
		      script.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	if (server_ < 0) return;
	// Parent and child both set the new process group, so whichever runs first, the destructor's
	// kill(-server_) reaches xvfb-run, Xvfb and the sleeping shell together.
	setpgid(server_, server_);
	// Polls every 50 ms for up to 200 tries, about 10 seconds, until both words are in the file;
	// otherwise display_ stays empty and ready() is false.
	for (int i = 0; i < 200 && display_.empty(); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		std::ifstream in(where);
		std::string display, authority;
		if (in >> display >> authority) {
			display_ = display;
			authority_ = authority;
		}
	}
}

VirtualDisplay::~VirtualDisplay()
{
	if (server_ <= 0) return;
	kill(-server_, SIGTERM);
	waitpid(server_, nullptr, 0);
}

std::vector<std::string> VirtualDisplay::environment() const
{
	return {"DISPLAY=" + display_, "XAUTHORITY=" + authority_};
}

int VirtualDisplay::run(const std::vector<std::string>& command) const
{
	std::vector<std::string> words = environment();
	words.insert(words.end(), command.begin(), command.end());
	return run_program("/usr/bin/env", words, directory_).status;
}

pid_t VirtualDisplay::start(const std::vector<std::string>& command, const std::vector<std::string>& environment) const
{
	std::vector<std::string> words = {"/usr/bin/env"};
	for (const std::string& word : this->environment()) words.push_back(word);
	words.insert(words.end(), environment.begin(), environment.end());
	words.insert(words.end(), command.begin(), command.end());
	const std::string log = directory_ + "/program.log";
	const pid_t pid = fork();
	if (pid == 0) {
		if (chdir(directory_.c_str()) != 0) _exit(127);
		// The program's output and errors go to program.log in the display's directory, which is
		// truncated at each start.
		const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (fd >= 0) {
			dup2(fd, 1);
			dup2(fd, 2);
		}
		std::vector<char*> argv;
		for (std::string& word : words) argv.push_back(word.data());
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	return pid;
}

// ImageMagick's import writes the root window as a binary PPM: "P6", the
// size, the largest value, one blank, then the pixels.
Screenshot VirtualDisplay::screenshot() const
{
	const std::string path = directory_ + "/screen.ppm";
	Screenshot shot;
	if (run({"import", "-window", "root", "-depth", "8", "ppm:" + path}) != 0) return shot;
	std::ifstream in(path, std::ios::binary);
	std::string magic;
	int largest = 0;
	if (!(in >> magic >> shot.width >> shot.height >> largest) || magic != "P6" || largest != 255) return {};
	// Skips the single whitespace byte after the largest value, just before the pixels.
	in.get();
	shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
	if (!in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()))) return {};
	return shot;
}
