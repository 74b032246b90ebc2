// Engines driven over GTP as a referee program drives them: whole games
// between two of them, every move checked on a board of the referee's own.
#pragma once

#include "tests/support/referee.h"

#include <string>
#include <vector>

// One GTP reply: the lines up to the empty line that ends it. The referee
// numbers no command, so its first line is the mark, a space and the text.
struct GtpReply {
	bool success = false; // "=", else "?"
	std::string text;     // the lines joined by '\n', without the id
};

// Reads one reply; false when none came within `timeout_ms` or the first
// line is not a reply.
bool gtp_read_reply(EngineProcess& engine, int timeout_ms, GtpReply* reply);
// Sends `command` and reads its reply.
bool gtp_ask(EngineProcess& engine, const std::string& command, int timeout_ms, GtpReply* reply);

// How the referee starts one side: the whole command line, the commands it
// sends after clear_board (each must succeed), and the seconds of its clock
// for the whole game when not 0: then the referee sends time_settings, and
// time_left before each genmove.
struct GtpSide {
	std::vector<std::string> command;
	std::vector<std::string> setup;
	double game_seconds = 0.0;
};

struct GtpGameResult : RefereeGame {
	int refused_passes = 0;         // "play c pass" answered by a syntax error
	double seconds[2] = {0.0, 0.0}; // black's and white's time on their genmoves
};

// A game from the position after `opening` (moves such as "f5d6c3", played
// with "play" on both engines). The side to move is asked "genmove"; its
// move is checked and sent with "play" to the other side. A side without a
// move must answer "pass", which is relayed as "play <colour> pass": an
// engine that passes on its own when the other colour moves may refuse it
// with "? syntax error" (gtp-rhino does) and stays in step, so that reply
// is only counted. A reply that does not come within `timeout_ms` ends the
// game with both engines killed.
GtpGameResult gtp_referee_game(const GtpSide& black, const GtpSide& white, const std::string& opening, int timeout_ms);
