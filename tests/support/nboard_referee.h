// Engines driven over the NBoard protocol as a graphical board drives
// them: a process with its pipes, and a referee that plays one whole game
// between two of them, checking every move on a board of its own.
#pragma once

#include "engine/board/board.h"

#include <string>
#include <sys/types.h>
#include <vector>

// One engine process: commands on its standard input, replies read line by
// line from its standard output; its error output goes to a file.
class NBoardEngine {
public:
	// Starts `command` (the program, then its arguments) in `directory`.
	NBoardEngine(const std::vector<std::string>& command, const std::string& directory);
	~NBoardEngine(); // kills the process if it still runs
	NBoardEngine(const NBoardEngine&) = delete;
	NBoardEngine& operator=(const NBoardEngine&) = delete;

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
	// "ping n", then the lines up to "pong n".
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

// How the referee starts one side: the whole command line and the level
// it sets with "set depth".
struct NBoardSide {
	std::vector<std::string> command;
	int level;
};

// The usual engine under test: the build's vexo with the shipped weights,
// a book file that does not exist (so every move is searched), one thread.
std::vector<std::string> nboard_vexo_command(const std::string& directory, const std::vector<std::string>& extra = {});

struct NBoardGameResult {
	bool finished = false; // played to the end of the game
	bool legal = true;     // every move chosen by an engine was legal
	bool hung = false;     // an engine did not answer in time and was killed
	std::string failure;   // what went wrong, "" when nothing did
	std::string moves;     // the whole game, opening included, "pa" for passes
	int black = 0, white = 0; // discs at the end
	int score = 0;            // black minus white, empty squares to the winner
	int exit_status[2] = {-1, -1}; // of black's and white's engine after "quit"
	std::string errors[2];         // their error output
};

// A game from the position after `opening` (moves such as "f5d6c3"), set
// with "set game": before each engine move "ping k" is answered, then "go";
// the move of the "=== " reply is checked and sent with "move" to both
// engines; a side without a move gets "move PA" from the referee. A reply
// that does not come within `timeout_ms` ends the game with both engines
// killed.
NBoardGameResult nboard_referee_game(const NBoardSide& black, const NBoardSide& white, const std::string& opening, int timeout_ms);

// The GGF text of a game from the start (moves as in nboard_referee_game),
// with "PA" where a side passes.
std::string nboard_ggf(const std::string& moves);
// The position after `moves` from the start, passes played where needed;
// false when a move is illegal.
bool nboard_play_moves(const std::string& moves, Board* board, int* colour);
