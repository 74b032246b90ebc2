/*
 * Shared ending and checks for protocol referees: referee_finish lets both engines go and counts
 * the discs into the result, and expect_sound_game replays the recorded moves on a fresh board to
 * confirm they form a finished game.
 */
#include "tests/support/referee.h"

#include "tests/support/nboard_referee.h"
#include "tests/test_support.h"

void referee_finish(std::unique_ptr<EngineProcess> (&engine)[2], const Board& board, int colour, int timeout_ms, RefereeGame* r)
{
	r->finished = r->failure.empty() && board_is_game_over(&board);
	for (int c = BLACK; c <= WHITE; ++c) {
		// A hung engine is killed at once, so there is no wait for a quit it would not answer.
		if (r->hung) engine[c]->kill_now();
		else r->exit_status[c] = engine[c]->quit(timeout_ms);
		r->errors[c] = engine[c]->errors();
	}
	const bool black_to_move = colour == BLACK;
	r->black = bit_count(black_to_move ? board.player : board.opponent);
	r->white = bit_count(black_to_move ? board.opponent : board.player);
	const int empties = 64 - r->black - r->white;
	// Empty squares go to the side with more discs: 40 black, 20 white and 4 empty give 20 + 4 =
	// 24, while a tie keeps 0.
	r->score = r->black - r->white + (r->black > r->white ? empties : r->black < r->white ? -empties : 0);
}

void expect_sound_game(const RefereeGame& r, const std::string& what)
{
	EXPECT_TRUE(r.finished) << what << ": " << r.failure;
	EXPECT_TRUE(r.legal) << what << ": " << r.failure;
	EXPECT_FALSE(r.hung) << what;
	for (int c = 0; c < 2; ++c) {
		EXPECT_EQ(r.exit_status[c], 0) << what << ": " << r.errors[c];
		EXPECT_EQ(r.errors[c].find("Error"), std::string::npos) << what << ": " << r.errors[c];
	}
	Board b;
	int colour;
	ASSERT_TRUE(nboard_play_moves(r.moves, &b, &colour)) << what << ": " << r.moves;
	EXPECT_TRUE(board_is_game_over(&b)) << what << ": " << r.moves;
	EXPECT_LE(r.black + r.white, 64);
	EXPECT_EQ(r.score > 0, r.black > r.white) << what;
}
