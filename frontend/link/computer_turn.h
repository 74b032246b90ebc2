// Moving the game on from the main thread's idle time: asks the engine for
// the computer's move, sends a person's confirmed move to it, and plays
// whichever move is ready.
#pragma once

#include "frontend/link/engine_link.h"
#include "frontend/link/ranking.h"
#include "frontend/link/state.h"

#include <cstdint>

namespace mivaro {

// One step of the turn (SCom → SComThinking with "go"; SOk or SComDone →
// the move played and the next turn set). True when a move was played.
bool put_move(TurnState& state, Game& game, EngineLink& link, Ranking& ranking, std::uint32_t now);

} // namespace mivaro
