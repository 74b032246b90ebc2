// Moving the game on from the main thread's idle time: asks the engine for
// the computer's move, sends a person's confirmed move to it, and plays
// whichever move is ready.
#pragma once

#include "frontend/book/kv_book.h"
#include "frontend/link/engine_link.h"
#include "frontend/link/ranking.h"
#include "frontend/link/state.h"

#include <cstdint>

namespace mivaro {

// One step of the turn (SCom → a book move, or SComThinking with "go"; SOk
// or SComDone → the move played and the next turn set). True when a move
// was played. `book` may be null: every computer move is then a search.
bool put_move(TurnState& state, Game& game, EngineLink& link, Ranking& ranking, std::uint32_t now, const KvBook* book);

// Stops the engine's search for the computer's move and waits (briefly)
// for the move it answers with, so that its answer cannot be taken for the
// answer to a later "go". Nothing when the engine is not searching.
void stop_com_move(TurnState& state, EngineLink& link);

// The Undo command: stops the engine's search, goes back to the position
// before the person's last move and gives the engine that position, so
// both games stay in step however many plies were taken back. False when
// Undo is not available.
bool undo_move(TurnState& state, Game& game, EngineLink& link, std::uint32_t now);

} // namespace mivaro
