// Reading the engine's standard output: lines assembled from the chunks
// the pipe delivers, the move announcement and the rows of the verbose
// search table.
#pragma once

#include "frontend/link/state.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mivaro {

// Joins chunks into lines of at most 255 characters (longer ones are cut),
// without their line feed.
class LineAssembler {
public:
	void feed(const char* data, std::size_t size, const std::function<void(std::string_view)>& on_line);

private:
	std::string pending_;
};

// The move of a "Vexo plays XX" line (PASS for "PS"); NO_MOVE for any other
// line.
MoveType announced_move(std::string_view line);
// The dashed line above and below the search table.
bool is_table_edge(std::string_view line);
// One row of the table, for a board of `discs` discs: depth code (100/101
// when it solves the endgame exactly or for a bound), score, principal
// variation and the two status lines.
SearchReport parse_search_row(std::string_view row, int discs);

// What the communication thread does with one line.
class OutputParser {
public:
	explicit OutputParser(TurnState& state) : state_(state) {}
	void line(std::string_view text);

private:
	TurnState& state_;
	bool inside_table_ = false;
};

} // namespace mivaro
