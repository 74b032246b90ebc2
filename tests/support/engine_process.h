// An engine (or any program speaking a line protocol) run as a child
// process with its pipes, as a graphical board or a referee drives it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// One engine process: commands on its standard input, replies read line by
// line from its standard output; its error output goes to a file.
class EngineProcess {
public:
	// Starts `command` (the program, then its arguments) in `directory`.
	EngineProcess(const std::vector<std::string>& command, const std::string& directory);
	~EngineProcess(); // kills the process if it still runs
	EngineProcess(const EngineProcess&) = delete;
	EngineProcess& operator=(const EngineProcess&) = delete;

	bool running() const { return pid_ > 0; }
	// One line; false when the engine no longer reads.
	bool send(const std::string& line);
	// The next line of output, without its newline; false at the end of the
	// output or after `timeout_ms`.
	bool read_line(std::string* line, int timeout_ms);
	// Reads lines until one begins with `prefix`; `seen` gets every line
	// read, the matching one last. False at the end of the output or after
	// `timeout_ms` in all.
	bool wait_for(const std::string& prefix, int timeout_ms, std::vector<std::string>* seen = nullptr);
	// "ping n", then the lines up to "pong n" (NBoard and xboard).
	bool sync(int n, int timeout_ms, std::vector<std::string>* seen = nullptr);
	// "quit", then the exit status once the process ends; a process still
	// running after `timeout_ms` is killed and gives -1.
	int quit(int timeout_ms);
	void kill_now();
	// What the engine wrote on its error output so far.
	std::string errors() const;

private:
	pid_t pid_ = -1;
	int in_ = -1;  // the engine's standard input
	int out_ = -1; // its standard output
	std::string pending_;
	std::string error_file_;
};

// The build's vexo speaking `protocol` ("-nboard", "-xboard", "-gtp") with
// the shipped weights, a book file that does not exist (so every move is
// searched) and one thread; `extra` arguments follow.
std::vector<std::string> vexo_protocol_command(const std::string& protocol, const std::string& directory,
                                               const std::vector<std::string>& extra = {});
