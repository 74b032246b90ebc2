/*
 * Keeps the game record and the board in step: init_m_rec turns the board's discs into set-up
 * entries, perf_and_rec_move stores a legal move with its report and clock and plays it, and
 * back_game_to rebuilds a position by replaying the record from the set-up entries. Going back
 * never takes moves back on the board; the replay runs on a fresh Bopb that replaces the game's
 * only on success. set_n_turn runs after a position changes, as in new_game, to recount discs and
 * restart the right clock.
 */
#include "frontend/model/game.h"

#include "frontend/model/turn.h"

#include <utility>

namespace mivaro {

bool is_human(const GameRecType& rec, int colour)
{
	return colour == BLACK ? rec.human_black : rec.human_white;
}

int record_end(const GameRecType& rec)
{
	// Example: the standard start gives start_idx 4; with no move moves[4] is empty and the end is
	// 4, and after black's first move last_idx is still 4 but the entry holds BLACK, so the end is
	// 5.
	const bool holds_move = rec.last_idx >= rec.start_idx && rec.last_idx < RECORD_SIZE
	                        && rec.moves[rec.last_idx].color != EMPTY;
	return holds_move ? rec.last_idx + 1 : rec.start_idx;
}

void init_m_rec(Game& game)
{
	GameRecType& rec = game.rec;
	int k = 0;
	// Border cells inside this range hold BORDER and are skipped, so k counts discs, at most 64,
	// and with the extra entry stays below RECORD_SIZE.
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq) {
		const PieceType piece = game.bopb.board[sq];
		if (piece == BLACK || piece == WHITE) {
			rec.moves[k] = MRec{};
			rec.moves[k].line[0] = static_cast<MoveType>(sq);
			rec.moves[k].color = piece;
			++k;
		}
	}
	// Moves alternate by index parity, so an odd count of discs with black
	// to move (or even with white) needs one more entry.
	if ((k % 2 == 1) == (game.bopb.turn == BLACK)) rec.moves[k++] = MRec{};
	// Cleared, so that the entry at start_idx tells that no move is recorded.
	for (int i = k; i < RECORD_SIZE; ++i) rec.moves[i] = MRec{};
	rec.start_idx = rec.last_idx = rec.cur_idx = static_cast<std::int16_t>(k);
	game.clocks.bwtick = {0, 0};
	game.undo_to = -1;
}

void new_game(Game& game, std::uint32_t now)
{
	set_board(game.bopb);
	init_m_rec(game);
	set_n_turn(game, now);
}

bool is_legal(const Bopb& bopb, int mv)
{
	// A pass is legal only when it is forced; when neither side can move, it is refused too.
	if (mv != PASS) return m_examine(bopb, mv) > 0;
	if (has_move(bopb)) return false;
	Bopb other = bopb;
	other.turn ^= 3;
	return has_move(other);
}

bool perf_and_rec_move(Game& game, MRec report, int mv)
{
	GameRecType& rec = game.rec;
	if (rec.cur_idx < 0 || rec.cur_idx >= RECORD_SIZE || !is_legal(game.bopb, mv)) return false;
	report.line[0] = static_cast<MoveType>(mv);
	report.color = static_cast<PieceType>(game.bopb.turn);
	report.clock = game.clocks.bwtick[game.bopb.turn - 1];
	// Entries after cur_idx are left as they were, but last_idx moves here, so record_end and
	// forward playback stop at this move.
	rec.moves[rec.cur_idx] = report;
	rec.last_idx = rec.cur_idx;
	++rec.cur_idx;
	perform_move(game.bopb, mv);
	return true;
}

namespace {

// The start position of `rec` in `bopb`; false when a set-up entry names no
// square or colour, which a damaged file could hold.
bool start_position(const GameRecType& rec, Bopb& bopb, Random& random)
{
	if (rec.start_idx < 0 || rec.start_idx > RECORD_SIZE) return false;
	empty_board(bopb);
	for (int i = 0; i < rec.start_idx; ++i) {
		const MRec& entry = rec.moves[i];
		if (entry.line[0] == PASS) continue;
		if (!is_square(entry.line[0]) || (entry.color != BLACK && entry.color != WHITE)) return false;
		bopb.board[entry.line[0]] = entry.color;
	}
	// empty_board left black to move; an odd number of set-up entries makes it white's turn.
	if (rec.start_idx % 2 == 1) bopb.turn = WHITE;
	set_bw_total_diff(bopb, random, rec.rand_seed);
	return true;
}

} // namespace

bool back_to_start_position(Game& game)
{
	Bopb bopb;
	if (!start_position(game.rec, bopb, game.random)) return false;
	game.bopb = std::move(bopb);
	return true;
}

bool back_game_to(Game& game, int n)
{
	const GameRecType& rec = game.rec;
	if (n < rec.start_idx || n > record_end(rec)) return false;
	Bopb bopb;
	if (!start_position(rec, bopb, game.random)) return false;
	std::array<std::int32_t, 2> bwtick{};
	for (int i = rec.start_idx; i < n; ++i) {
		const MRec& entry = rec.moves[i];
		if (!is_legal(bopb, entry.line[0])) return false;
		perform_move(bopb, entry.line[0]);
		// Index parity gives the colour (even is black), so each clock ends at its side's last
		// replayed move and stays 0 for a side that has not moved.
		bwtick[i % 2] = entry.clock;
	}
	game.bopb = std::move(bopb);
	game.clocks.bwtick = bwtick;
	game.rec.cur_idx = static_cast<std::int16_t>(n);
	game.undo_to = -1;
	return true;
}

int set_n_turn(Game& game, std::uint32_t now)
{
	const MoveCount moves = count_p_move(game.bopb, game.random, game.rec.rand_seed);
	game.pmovecnt = moves.count;
	game.te = moves.preselected;
	restart_clock(game.clocks, game.bopb.turn, now);
	return game.pmovecnt;
}

bool undo(Game& game)
{
	// back_game_to clears undo_to, so a second Undo fails until undo_to is set again.
	return game.undo_to >= 0 && back_game_to(game, game.undo_to);
}

bool playback_step(Game& game, Playback step)
{
	const int cur = game.rec.cur_idx;
	switch (step) {
	case Playback::first: return back_game_to(game, game.rec.start_idx);
	case Playback::back: return cur > game.rec.start_idx && back_game_to(game, cur - 1);
	case Playback::forward: return cur < record_end(game.rec) && back_game_to(game, cur + 1);
	}
	return false;
}

int end_message(const Game& game)
{
	const int black = disc_count(game.bopb, BLACK), white = disc_count(game.bopb, WHITE);
	const bool computer_beat_person = (black > white && !game.rec.human_black && game.rec.human_white)
	                                  || (white > black && !game.rec.human_white && game.rec.human_black);
	// Tested first: a computer's win over a person gives 7 rather than 5 or 6; two persons or two
	// computers get 5, 6 or 8.
	if (computer_beat_person) return 7;
	if (black == white) return 8;
	return black > white ? 5 : 6;
}

} // namespace mivaro
