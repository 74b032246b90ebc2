// The engine as a child process joined to the front-end by two pipes: found
// on disk, started once, fed one line at a time, and ended when the
// front-end is done with it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace mivaro {

// The build that fits this processor ("vexo" with AVX2, BMI2 and LZCNT,
// "vexo-generic" otherwise), beside our own executable or else on the PATH;
// empty when neither place has it.
std::string find_engine();

class EngineProcess {
public:
	EngineProcess() = default;
	~EngineProcess(); // ends a child that still runs
	EngineProcess(const EngineProcess&) = delete;
	EngineProcess& operator=(const EngineProcess&) = delete;

	// Starts `program` with `args`; false with `error()` set when it cannot
	// be run, so the caller can tell the user and go on without an engine.
	bool start(const std::string& program, const std::vector<std::string>& args);
	// One write of the whole line and its line feed; false with `error()`
	// set when the engine does not take it (never a signal that ends us).
	bool write_line(const std::string& line);
	// The read end of the engine's standard output.
	int output() const { return out_; }
	// Closes the engine's input, waits up to `timeout_ms` for it to end and
	// kills it after that, so quitting never hangs. The exit status, or -1
	// when it had to be killed or never ran.
	int finish(int timeout_ms);
	void close_output();
	pid_t pid() const { return pid_; }
	const std::string& error() const { return error_; }

private:
	bool fail(const char* tag);

	pid_t pid_ = -1;
	int in_ = -1;
	int out_ = -1;
	std::string error_;
};

} // namespace mivaro
