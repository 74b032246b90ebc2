// Games for the file and clipboard tests, built with the model's move
// generator.
#pragma once

#include "frontend/model/game.h"
#include "frontend/model/move_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace mivaro::test_games {

// Plays the moves of "f5d6" ("--" a pass) as a person's moves, each mover's
// clock 60 ticks more per move.
inline void play(Game& game, std::string_view moves)
{
	for (std::size_t at = 0; at + 1 < moves.size(); at += 2) {
		game.clocks.bwtick[game.bopb.turn - 1] += 60;
		MRec report;
		report.depth = DEPTH_PERSON;
		report.score = SCORE_PERSON;
		const std::string_view text = moves.substr(at, 2);
		ASSERT_TRUE(perf_and_rec_move(game, report, text == "--" ? PASS : text_to_mv(text))) << text;
	}
}

inline Game standard_game(std::string_view moves = {})
{
	Game game;
	new_game(game, 0);
	play(game, moves);
	return game;
}

// A1 and H8 black, B1 and G8 white, black to move: after c1 white has no
// move and black still has f8.
inline Game forced_pass_game(std::string_view moves = {})
{
	Game game;
	empty_board(game.bopb);
	game.bopb.board[square_of(1, 1)] = game.bopb.board[square_of(8, 8)] = BLACK;
	game.bopb.board[square_of(1, 2)] = game.bopb.board[square_of(8, 7)] = WHITE;
	init_m_rec(game);
	set_n_turn(game, 0);
	play(game, moves);
	return game;
}

// The moves start_idx … cur_idx − 1 as "f5d6".
inline std::string played(const GameRecType& rec)
{
	std::string moves;
	for (int i = rec.start_idx; i < rec.cur_idx; ++i) moves += mv_to_str(rec.moves[i].line[0]);
	return moves;
}

} // namespace mivaro::test_games
