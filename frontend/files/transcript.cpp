/*
 * Builds a game's transcript from its record: set-up discs from the entries before start_idx, then
 * numbered moves from start_idx up to cur_idx. It renders those cells and the move list as text.
 */
#include "frontend/files/transcript.h"

#include "frontend/model/move_text.h"

#include <algorithm>

namespace mivaro {

namespace {

// The entries shown, kept inside the record whatever its indices say.
int shown_end(const GameRecType& rec)
{
	// cur_idx is an end bound, so RECORD_SIZE itself is allowed, and a negative index shows no
	// entry.
	return std::clamp<int>(rec.cur_idx, 0, RECORD_SIZE);
}

std::string cell_text(const TranscriptCell& cell)
{
	if (cell.move > 0) return two_digit(cell.move);
	if (cell.disc == BLACK) return " x";
	return cell.disc == WHITE ? " o" : "  ";
}

} // namespace

TranscriptCells transcript_cells(const GameRecType& rec)
{
	TranscriptCells cells{};
	const int start = std::clamp<int>(rec.start_idx, 0, RECORD_SIZE);
	for (int i = 0; i < start; ++i) {
		const MRec& entry = rec.moves[i];
		// An entry before start_idx is a set-up disc: line[0] is its square and color its colour.
		// An entry with anything else is skipped.
		if (is_square(entry.line[0]) && (entry.color == BLACK || entry.color == WHITE))
			cells[entry.line[0]].disc = entry.color;
	}
	// k advances only on a square, so a pass takes no number: with start_idx 0 and a pass at entry
	// 2, entries 0, 1 and 3 are numbered 1, 2 and 3.
	int k = 1;
	for (int i = start; i < shown_end(rec); ++i) {
		const MoveType mv = rec.moves[i].line[0];
		if (!is_square(mv)) continue;
		// The index parity gives the mover, passes included.
		cells[mv] = {static_cast<PieceType>(BLACK + i % 2), k++};
	}
	return cells;
}

std::string transcript_text(const GameRecType& rec, char line_end)
{
	const TranscriptCells cells = transcript_cells(rec);
	std::string text;
	for (int row = 1; row <= 8; ++row) {
		text += ' ';
		// Each cell adds a blank and two characters, so a row is 1 + 8×3 + 1 = 26 bytes, and 27
		// with line_end.
		for (int column = 1; column <= 8; ++column) text += ' ' + cell_text(cells[square_of(row, column)]);
		text += ' ';
		text += line_end;
	}
	text += line_end;
	for (int i = std::max<int>(rec.start_idx, 0); i < shown_end(rec); ++i) text += mv_to_str(rec.moves[i].line[0]);
	text += line_end;
	return text;
}

} // namespace mivaro
