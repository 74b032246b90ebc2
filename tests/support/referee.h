// What the protocol referees share: the outcome of one game between two
// engine processes, the ending that lets both engines go (or kills them)
// and counts the discs, and the checks a test makes of a finished game.
#pragma once

#include "engine/board/board.h"
#include "tests/support/engine_process.h"

#include <memory>
#include <string>

struct RefereeGame {
	bool finished = false;         // played to the end of the game
	bool legal = true;             // every move an engine chose was legal
	bool hung = false;             // an engine did not answer in time and was killed
	std::string failure;           // what went wrong, "" when nothing did
	std::string moves;             // the whole game, opening included, "pa" for passes
	int black = 0, white = 0;      // discs at the end
	int score = 0;                 // black minus white, empty squares to the winner
	int exit_status[2] = {-1, -1}; // of black's and white's engine after "quit"
	std::string errors[2];         // their error output
};

// Ends the game on `board` (`colour` to move): both engines quit, or are
// killed when one hung; their statuses, error output and the discs go to
// `r`.
void referee_finish(std::unique_ptr<EngineProcess> (&engine)[2], const Board& board, int colour, int timeout_ms, RefereeGame* r);

// The game ran to its end with legal moves, both engines quit cleanly
// without an error, and the score agrees with the discs.
void expect_sound_game(const RefereeGame& r, const std::string& what);
