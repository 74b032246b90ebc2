// The endgame solver: exact null-window searches once the depth covers all
// the empty squares, ever more specialised as the squares fill.
#pragma once

#include "engine/search/search.h"

// Exact null-window searches of at most this many empties go to
// NWS_endgame: there, ordering by mobility alone costs less than the
// evaluation's shallow searches and orders about as well.
inline constexpr int ENDGAME_DEPTH = 12;

// Positions of at most this many empties keep their results in the
// search's endgame table, of 2^ENDGAME_TABLE_BITS entries (768 KiB): most
// of the lookups are there, and from a table that stays in the core's
// cache they cost a fraction of a trip to memory; the main table keeps the
// costlier results.
inline constexpr int ENDGAME_TABLE_EMPTIES = 10;
inline constexpr int ENDGAME_TABLE_BITS = 15;

int NWS_endgame(Search* search, int alpha);
int NWS_solve_few(Search* search, int alpha);
int NWS_solve_4(int alpha, unsigned parity, unsigned long long* n_nodes, const Board* board, const int* squares);
int NWS_solve_3(int alpha, unsigned long long* n_nodes, const Board* board, const int* squares);
int NWS_solve_2(int alpha, unsigned long long* n_nodes, const Board* board, int x1, int x2);
int score_last_move(int alpha, int x, const Board* board);

// 2 x the discs the mover flips on a full line when playing at position p,
// its own discs on the line being v and every other square the opponent's.
struct CountLastFlip {
	unsigned char v[8][256];
};
extern const CountLastFlip count_last_flip;
// Flips (doubled) of `player` playing the last empty square x.
int last_flips(u64 player, int x);
