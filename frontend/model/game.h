// The game: the record of set-up discs and moves with the search report and
// clock of each move, the position it leads to, and going back and forth
// in it.
#pragma once

#include "frontend/model/board.h"
#include "frontend/model/clock.h"
#include "frontend/model/random.h"

#include <array>
#include <cstdint>

namespace mivaro {

// Depth codes of a move that was not a search of that depth.
inline constexpr std::int8_t DEPTH_EXACT = 100;
inline constexpr std::int8_t DEPTH_BOUND = 101;
inline constexpr std::int8_t DEPTH_BOOK = 102;
inline constexpr std::int8_t DEPTH_PERSON = -1;
inline constexpr std::int8_t DEPTH_PERSON_FORCED = -2; // at most one legal move
inline constexpr std::int16_t SCORE_PERSON = -32767;

inline constexpr int MOVE_LINE_SIZE = 18;

// One record entry. A set-up entry uses only line[0] (its square, or 0 for
// the entry that fixes the side to move) and color.
struct MRec {
	std::int8_t depth = 0; // search depth, or one of the codes above
	PieceType color = EMPTY; // who moved; EMPTY in an entry that holds no move
	// The move, then the engine's principal variation or the book's
	// candidates; unused entries are 0.
	std::array<MoveType, MOVE_LINE_SIZE> line{};
	std::int16_t score = 0;
	std::int32_t clock = 0; // the mover's clock after the move, in ticks
};

inline constexpr int RECORD_SIZE = 96;
inline constexpr std::int16_t RECORD_VERSION = 20000;

struct GameRecType {
	std::int16_t version = RECORD_VERSION;
	std::int16_t start_idx = 0; // set-up entries; the first move is this entry
	std::int16_t last_idx = 0;  // the last recorded move (start_idx when none)
	std::int16_t cur_idx = 0;   // the next entry to fill
	std::int32_t rand_seed = -13356;
	bool human_black = true;
	bool human_white = false;
	std::int16_t engine_level = 21;
	std::int16_t valid_level = 21; // the last level that parsed as a number
	std::array<MRec, RECORD_SIZE> moves{};
};

// Whether colour p (BLACK or WHITE) is played by a person.
bool is_human(const GameRecType& rec, int colour);
// One past the last recorded move: a record without moves and one with a
// single move both have last_idx = start_idx, and only the entry tells.
int record_end(const GameRecType& rec);

struct Game {
	Bopb bopb;
	GameRecType rec;
	Clocks clocks;
	Random random;
	int pmovecnt = 0;      // legal moves of the side to move, 0 pass, -1 game over
	MoveType te = NO_MOVE; // the move preselected or chosen for the side to move
	int undo_to = -1;      // the entry Undo returns to, -1 when there is none
};

// A new record whose set-up entries are the discs of the current board,
// with an extra entry when the disc count's parity does not give the side
// to move. Clocks start from 0.
void init_m_rec(Game& game);
// The standard start with black to move, recorded and ready to play.
void new_game(Game& game, std::uint32_t now);
// Legal for the side to move: an empty square that flips, or a pass when
// it has no move but the opponent has.
bool is_legal(const Bopb& bopb, int mv);
// Records `report` as the move mv of the side to move at cur_idx, cutting
// off later entries, and plays it. False, with nothing changed, when mv is
// not legal or the record is full.
bool perf_and_rec_move(Game& game, MRec report, int mv);
// The position of the set-up entries; false, with nothing changed, when an
// entry names no square or colour.
bool back_to_start_position(Game& game);
// The position after entries start_idx … n − 1, with their clocks; Undo is
// no longer available. False, with nothing changed, when n is outside the
// recorded game or the record holds an illegal move.
bool back_game_to(Game& game, int n);
// Counts the moves of the side to move, preselects one and starts its
// clock: called after every move and after going back or forth. Returns
// pmovecnt.
int set_n_turn(Game& game, std::uint32_t now);
// Back to the position before the person's last move, taking back the
// computer's reply as well; false when Undo is not available.
bool undo(Game& game);

enum class Playback { first, back, forward };
// One step of the replay; false when there is no step that way.
bool playback_step(Game& game, Playback step);

// The message of a finished game: 5 black wins, 6 white wins, 7 the
// computer won against a person, 8 a draw.
int end_message(const Game& game);

} // namespace mivaro
