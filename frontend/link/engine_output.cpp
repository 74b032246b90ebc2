#include "frontend/link/engine_output.h"

#include "frontend/model/move_text.h"

namespace mivaro {

// Lines longer than a status line can show are cut, as the window would.
static constexpr std::size_t LONGEST_LINE = 255;

void LineAssembler::feed(const char* data, std::size_t size, const std::function<void(std::string_view)>& on_line)
{
	for (std::size_t i = 0; i < size; ++i) {
		if (data[i] != '\n') {
			if (pending_.size() < LONGEST_LINE) pending_ += data[i];
			continue;
		}
		on_line(pending_);
		pending_.clear();
	}
}

MoveType announced_move(std::string_view line)
{
	static constexpr std::string_view announcement = "Vexo plays ";
	if (line.substr(0, announcement.size()) != announcement) return NO_MOVE;
	return text_to_mv(line.substr(announcement.size(), 2));
}

bool is_table_edge(std::string_view line)
{
	return line.substr(0, 7) == "------+";
}

// Columns below are counted from 1, as the row is laid out; a field past
// the end of the row is empty.
static std::string_view columns(std::string_view row, std::size_t first, std::size_t last)
{
	if (first > row.size()) return {};
	return row.substr(first - 1, last - first + 1);
}

static char column(std::string_view row, std::size_t at)
{
	return at <= row.size() ? row[at - 1] : ' ';
}

// Leading blanks and a sign, then digits to the end of the field; anything
// else (a trailing blank too) reads as 0, as does a blank field.
static int field_number(std::string_view field)
{
	std::size_t i = 0;
	while (i < field.size() && field[i] == ' ') ++i;
	const bool negative = i < field.size() && field[i] == '-';
	if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
	if (i == field.size()) return 0;
	int value = 0;
	for (; i < field.size(); ++i) {
		if (field[i] < '0' || field[i] > '9') return 0;
		value = 10 * value + field[i] - '0';
	}
	return negative ? -value : value;
}

// The engine's row: depth in 1-7 ("12@73% " or "   20  "), the bound mark
// in 8, the score in 9-11, a time field ending in 27, the node count ending
// in 41 and the principal variation from 54, a move every three columns.
static constexpr std::size_t TIME_END = 27, NODES_END = 41, PV_START = 54;

SearchReport parse_search_row(std::string_view row, int discs)
{
	SearchReport report;
	MRec& move = report.themove;
	const bool selective = column(row, 3) == '@';
	int depth = field_number(selective ? columns(row, 1, 2) : columns(row, 4, 5));
	if (!selective && discs + depth >= 64) depth = column(row, 8) == ' ' ? DEPTH_EXACT : DEPTH_BOUND;
	move.depth = static_cast<std::int8_t>(depth);
	move.score = static_cast<std::int16_t>(field_number(columns(row, 9, 11)));
	for (std::size_t i = 0; i < MOVE_LINE_SIZE; ++i) {
		const std::size_t at = PV_START + 3 * i;
		const bool present = row.size() > at && column(row, at) != ' ';
		move.line[i] = present ? text_to_mv(columns(row, at, at + 1)) : 0;
	}
	report.stat1 = std::string(columns(row, 1, 11)) + std::string(columns(row, TIME_END - 9, TIME_END)) +
	               std::string(columns(row, NODES_END - 10, NODES_END));
	std::string_view pv = columns(row, PV_START, row.size());
	while (!pv.empty() && pv.back() == ' ') pv.remove_suffix(1);
	report.stat2 = pv;
	return report;
}

void OutputParser::line(std::string_view text)
{
	const MoveType move = announced_move(text);
	if (move != NO_MOVE && state_.st == SComThinking) {
		state_.te = move;
		state_.st = SComDone; // last, so the move is there when this is seen
		return;
	}
	if (is_table_edge(text)) {
		inside_table_ = !inside_table_;
		return;
	}
	if (!inside_table_) return;
	SearchReport report = parse_search_row(text, state_.discs);
	{
		std::lock_guard<std::mutex> hold(state_.report_lock);
		state_.report = std::move(report);
	}
	state_.stat_changed = true;
}

} // namespace mivaro
