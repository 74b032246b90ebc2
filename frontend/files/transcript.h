// The transcript of a game: on each square the set-up disc or the number
// of the move played there, drawn on the board or copied as text.
#pragma once

#include "frontend/model/game.h"

#include <array>
#include <string>

namespace mivaro {

struct TranscriptCell {
	// The set-up disc, or the colour of the player who played the square.
	PieceType disc = EMPTY;
	// The number of the move played there, from 1, passes not counted; 0
	// for a set-up disc or an empty square.
	int move = 0;
};
// Indexed by square code, as a board is.
using TranscriptCells = std::array<TranscriptCell, BOARD_CELLS>;

// The set-up discs and the moves up to the current position (entries
// start_idx … cur_idx − 1); later entries of the record are not shown.
TranscriptCells transcript_cells(const GameRecType& rec);

// The text copied with the transcript: eight lines of 27 bytes, rank 1
// first, each square a blank and two characters ("  " empty, " x" or " o"
// a set-up disc, the move number right-aligned); an empty line; the moves
// up to the current position as "f5" pairs without separators, "--" for a
// pass; every line ended by `line_end` ('\r' in the classic clipboard
// text, '\n' on Linux).
std::string transcript_text(const GameRecType& rec, char line_end);

} // namespace mivaro
