// The ranking report of a ranked game against the computer: the engine's
// proven loss during the game and the person's final result, each one line
// appended to a report file in the user's data folder.
#pragma once

#include "frontend/model/game.h"

#include <string>

namespace mivaro {

struct Ranking {
	bool network = false; // the user allows reports
	int ranked_game = 0;  // 0 not ranked, 1 ranked, 2 ranked and the loss reported
};

// $XDG_DATA_HOME/mivaro/ranking.txt, or ~/.local/share/mivaro/ranking.txt.
std::string ranking_file();
// After a computer move: the first report whose depth code solves the
// endgame with a losing score is written once, with the game's moves.
void report_engine_loss(Ranking& ranking, const Game& game, const MRec& report);
// At the end of a ranked game: the person's final disc difference.
void report_final(const Ranking& ranking, int person_diff);

} // namespace mivaro
