/*
 * Moves the shared turn state along: set_turn picks the next stage after a move, select_move
 * checks a person's choice, and confirm_move turns it into SOk.
 */
#include "frontend/link/state.h"

namespace mivaro {

SearchReport copy_report(const TurnState& state)
{
	std::lock_guard<std::mutex> hold(state.report_lock);
	return state.report;
}

void set_turn(TurnState& state, Game& game, std::uint32_t now)
{
	const int count = set_n_turn(game, now);
	state.te = game.te;
	// A negative count from set_n_turn ends the game.
	if (count < 0) state.st = SEnd;
	else if (!is_human(game.rec, game.bopb.turn)) state.st = SCom;
	else select_move(state, game, game.te);
}

void select_move(TurnState& state, Game& game, MoveType mv)
{
	// A pass counts as legal only when the side to move has no moves (pmovecnt is 0).
	const bool only_pass = mv == PASS && game.pmovecnt == 0;
	const bool legal = mv != NO_MOVE && (only_pass || (mv != PASS && is_legal(game.bopb, mv)));
	game.te = legal ? mv : NO_MOVE;
	state.te = game.te;
	state.st = legal ? SInp : SNoInp;
}

bool confirm_move(TurnState& state)
{
	if (state.st != SInp) return false;
	state.st = SOk;
	return true;
}

} // namespace mivaro
