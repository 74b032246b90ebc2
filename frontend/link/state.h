// The turn state shared by the main thread and the communication thread:
// who is to move and how far the move has got, the move itself once
// chosen, and the engine's latest search report.
#pragma once

#include "frontend/model/game.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace mivaro {

// The order matters: st >= SNoInp means a person is to move.
enum StateType : std::int16_t { SEnd, SCom, SComThinking, SComDone, SNoInp, SInp, SOk };

struct SearchReport {
	MRec themove; // depth, score and principal variation of the last row
	std::string stat1; // depth, score, time and nodes of the last row
	std::string stat2; // its principal variation
};

struct TurnState {
	// Written by the communication thread only from SComThinking to
	// SComDone, and only after `te`, so the main thread that sees SComDone
	// also sees the move.
	std::atomic<StateType> st{SEnd};
	std::atomic<MoveType> te{NO_MOVE};
	// The discs on the board the engine is searching: a row whose depth
	// reaches them to 64 is an endgame solve.
	std::atomic<int> discs{4};
	std::atomic<bool> stat_changed{false};
	// The report is several fields; a lock keeps a reader from seeing half
	// of one row and half of the next.
	mutable std::mutex report_lock;
	SearchReport report;
};

SearchReport copy_report(const TurnState& state);

// After every move and every jump in the game: counts the moves of the side
// to move (set_n_turn) and sets whose turn it is. A person who can only
// pass has the pass already selected.
void set_turn(TurnState& state, Game& game, std::uint32_t now);
// A person selects a square (or PASS): SInp when it is a legal move, or a
// pass that is the only possibility; SNoInp otherwise.
void select_move(TurnState& state, Game& game, MoveType mv);
// A person confirms the selected move; false when nothing legal is selected.
bool confirm_move(TurnState& state);

} // namespace mivaro
