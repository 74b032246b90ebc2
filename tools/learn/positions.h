// Training positions: canonical boards (side to move first) with the mean
// of their labels in discs, read from game databases and kept in a flat
// binary file of fixed records.
#pragma once

#include "engine/board/board.h"

#include <cstdint>
#include <string>
#include <vector>

struct LabelledPosition {
	Board board;
	float label;         // mean score for the side to move, in discs
	std::uint32_t count; // games that reached the position
};
static_assert(sizeof(LabelledPosition) == 24);

// Every position of every game of the WThor files with at most max_empties
// empty squares, labelled with the game's theoretical score (exact at the
// depth the file's header gives) seen from the side to move; repeated
// positions (up to symmetry) are merged.
std::vector<LabelledPosition> positions_from_wthor(const std::vector<std::string>& files, int max_empties, std::string* report);

bool positions_write(const std::string& path, const std::vector<LabelledPosition>& positions);
bool positions_read(const std::string& path, std::vector<LabelledPosition>* positions);
