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

// The Undo command: stops the engine's search, goes back to the position
// before the person's last move and gives the engine that position, so
// both games stay in step however many plies were taken back. False when
// Undo is not available.
bool undo_move(TurnState& state, Game& game, EngineLink& link, std::uint32_t now);

} // namespace mivaro
