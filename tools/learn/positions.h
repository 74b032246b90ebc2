// Training positions: canonical boards (side to move first) with the mean
// of their labels in discs, read from game databases and kept in a flat
// binary file of fixed records.
#pragma once

#include "engine/board/board.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct LabelledPosition {
	Board board;
	float label;         // mean score for the side to move, in discs
	std::uint32_t count; // games that reached the position
};
static_assert(sizeof(LabelledPosition) == 24);

// Sets of positions. A labelling shard is chosen by this hash, so changing
// it would strand the positions that shard files already hold.
struct PositionKey {
	size_t operator()(const Board& b) const { return static_cast<size_t>(b.player * 0x9E3779B97F4A7C15ULL ^ b.opponent); }
};
struct SamePosition {
	bool operator()(const Board& a, const Board& b) const { return board_equal(&a, &b); }
};
using PositionSet = std::unordered_set<Board, PositionKey, SamePosition>;

// Every position of every game of the WThor files with at most max_empties
// empty squares, labelled with the game's theoretical score (exact at the
// depth the file's header gives) seen from the side to move; repeated
// positions (up to symmetry) are merged.
std::vector<LabelledPosition> positions_from_wthor(const std::vector<std::string>& files, int max_empties, std::string* report);

bool positions_write(const std::string& path, const std::vector<LabelledPosition>& positions);
bool positions_read(const std::string& path, std::vector<LabelledPosition>* positions);
