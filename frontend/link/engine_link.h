// The conversation with the engine: the command lines the front-end sends
// and the communication thread that turns the engine's output into the
// shared turn state. Every call returns at once; nothing waits on a search.
#pragma once

#include "frontend/link/engine_process.h"
#include "frontend/link/state.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace mivaro {

// The engine's arguments: "-vv" shows the search table the search window
// draws from.
std::vector<std::string> engine_arguments(bool show_search);

class EngineLink {
public:
	explicit EngineLink(TurnState& state) : state_(state) {}
	~EngineLink() { quit(); }
	EngineLink(const EngineLink&) = delete;
	EngineLink& operator=(const EngineLink&) = delete;

	// Starts the engine and the communication thread; false with `error()`
	// set when there is no engine to talk to.
	bool start(const std::string& program, const std::vector<std::string>& args);
	// One command line; false with `error()` set when it was not written.
	bool command(const std::string& line);
	// "ps" for a pass, otherwise the move's text ("f5").
	bool put_move(MoveType mv);
	// "setboard", the 64 squares from A1 to H8 and the side to move.
	bool set_board(const Bopb& bopb);
	// "stop", only while the engine is searching for the computer's move.
	void abort_com_move();
	// "quit", then waits (at most a second) for the engine to end and joins
	// the thread. Safe to call twice.
	void quit();
	// The process, for the tests that end it behind the link's back.
	EngineProcess& process() { return process_; }
	const std::string& error() const { return error_; }
	// The engine's output ended: it quit, crashed or was killed.
	bool ended() const { return ended_; }

private:
	void read_output();

	TurnState& state_;
	EngineProcess process_;
	std::thread reader_;
	std::string error_;
	std::atomic<bool> ended_{false};
};

} // namespace mivaro
