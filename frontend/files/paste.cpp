#include "frontend/files/paste.h"

namespace mivaro {

namespace {

char fold(char c)
{
	return c >= 'a' && c <= 'h' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool record(Game& game, std::int8_t depth, int mv)
{
	MRec report;
	report.depth = depth;
	report.score = SCORE_PERSON;
	return perf_and_rec_move(game, report, mv);
}

// A pass first when the side to move has none but the opponent has, then
// the move; false when the move is not legal (or the record is full).
bool record_pasted(Game& game, int mv, int& recorded)
{
	if (is_legal(game.bopb, PASS)) {
		if (!record(game, DEPTH_PERSON_FORCED, PASS)) return false;
		++recorded;
	}
	if (!record(game, DEPTH_PERSON, mv)) return false;
	++recorded;
	return true;
}

} // namespace

int paste_moves(Game& game, std::string_view text)
{
	int recorded = 0;
	char prev = ' ';
	for (const char raw : text) {
		const char c = fold(raw);
		if (c >= '1' && c <= '8' && prev >= 'A' && prev <= 'H'
		    && !record_pasted(game, square_of(c - '0', prev - 'A' + 1), recorded))
			break;
		prev = c;
	}
	return recorded;
}

} // namespace mivaro
