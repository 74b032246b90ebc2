// A match between two engines that differ in their weight files, their
// probcut error models, in having an opening book or in searching the
// opening deeper: from the same openings with both colours, at one level.
#pragma once

#include "engine/board/board.h"
#include "engine/search/midgame.h"

#include <string>
#include <vector>

struct MatchResult {
	int wins, draws, losses; // of the first engine
	int book_moves;          // played from the book, by either engine
	double seconds[2];       // searching, by each engine
	double points() const { return wins + 0.5 * draws; }
	int games() const { return wins + draws + losses; }
};

struct MatchPlayer {
	std::string eval; // weight file
	std::string book; // opening book file; none when empty
	ProbcutModel probcut = PROBCUT_MODEL;
	// Above `opening_empties` empty squares the engine searches at
	// `opening_level` instead of the match's level: what an opening book of
	// leaves searched at that level could gain, were it to hold every game.
	int opening_level = 0, opening_empties = 60;
};

// `n` distinct openings (up to symmetry) of `plies` random moves.
std::vector<Board> match_random_openings(int n, int plies);
// Every distinct opening (up to symmetry) of `min_plies` to `max_plies`
// moves from the start.
std::vector<Board> match_all_openings(int min_plies, int max_plies);
// Their moves, one opening a line ("f5d6c3"), the openings' own order.
std::vector<std::string> match_opening_lines(int min_plies, int max_plies);
// At least `n` distinct openings: random ones of `min_plies` moves when the
// two are equal, else every one of the range, topped up to `n` with random
// ones a move longer (2 to 4 moves give only 77 up to symmetry).
std::vector<Board> match_openings(int n, int min_plies, int max_plies);
// `n` distinct openings (up to symmetry) of `plies` random moves whose
// score, searched to `depth` with the weights in use, is within `discs` of
// a draw: starts neither side begins lost, as lines of moves ("f5d6c3").
std::vector<std::string> match_balanced_lines(int n, int plies, int depth, int discs);
// The positions after each line of moves of a file; false, with a message
// naming the file and line, when it cannot be read, holds no line or a line
// is not a sequence of legal moves from the start.
bool match_read_starts(const char* path, std::vector<Board>* starts);
// Two games from each start; false when a file cannot be loaded. With a
// move time (milliseconds), both search every move for that long at the
// level instead of to its depth.
bool engine_match(const MatchPlayer& a, const MatchPlayer& b, int level, long long move_time, const std::vector<Board>& starts,
                  MatchResult* result);
