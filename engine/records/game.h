// A stored game: starting position, side to move, up to 60 moves (passes
// are never stored), the players' names and a date. The structure is the
// exact 160-byte little-endian layout of one .edx record.
#pragma once

#include "engine/board/board.h"

#include <cstdint>
#include <cstdio>

struct GameDate {
	std::int16_t year; // 0 = unknown
	std::uint8_t month;
	std::uint8_t day;
	std::int8_t hour; // -1 = no time
	std::uint8_t minute;
	std::uint8_t second;
	std::uint8_t pad;
};

struct Game {
	Board initial_board;
	GameDate date;
	char name[2][32]; // black, white
	std::uint8_t move[60];
	std::uint8_t player; // colour to move in the starting position
	std::uint8_t pad[3];
	std::uint64_t hash;
};
static_assert(sizeof(Game) == 160);

void game_init(Game* game);
// Stores move number ply and updates the game hash.
void game_set_move(Game* game, int ply, int x);
// Names keep 31 characters.
void game_set_name(Game* game, int colour, const char* name);
bool game_check(const Game* game);
int game_score(const Game* game);
void game_write_txt(const Game* game, FILE* f);
