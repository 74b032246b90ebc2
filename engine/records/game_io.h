// Game files: readers and writers of one game in each text or binary
// format, and the two drawings of a game.
#pragma once

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/records/game.h"

#include <cstdio>

// Readers return true when a complete game was read into `game`; false at
// the end of the file, or for a game dropped with a warning (reading then
// goes on with the next one).
bool game_read_txt(Game* game, FILE* f);
bool game_read_ggf(Game* game, FILE* f);
bool game_read_sgf(Game* game, FILE* f);
bool game_read_pgn(Game* game, FILE* f);
bool game_read_edx(Game* game, FILE* f);

using GameReader = bool (*)(Game*, FILE*);
// The reader of an extension (".txt" …), or null.
GameReader game_reader(const char* extension);

void game_write_ggf(const Game* game, FILE* f);
void game_write_sgf(const Game* game, FILE* f, bool multiline);
void game_write_pgn(const Game* game, FILE* f);
void game_write_edx(const Game* game, FILE* f);
void game_write_eps(const Game* game, FILE* f);
void game_write_svg(const Game* game, FILE* f);
// One game in the format of the file's extension, drawings included; the
// file is replaced only once written whole.
bool game_save(const Game* game, const char* path);

// FEN: ranks 8 to 1, p black, P white, digits for empty runs, side b or w.
void game_fen_write(const Board* board, int player, char* text);
// The side to move (BLACK or WHITE), or EMPTY for a malformed text.
int game_fen_read(const char* text, Board* board);

// The format of a file name: its last four characters, lower-cased (".txt"
// …), or "" when shorter.
const char* game_file_extension(const char* path, char extension[5]);

// Replays the game and calls `f` before each stored move with the board
// (side to move first), its colour and the move, after implicit passes
// have been taken (`passed` true then). Stops at NOMOVE or an illegal move.
template <typename F>
void game_walk(const Game* game, F f)
{
	Board b = game->initial_board;
	int colour = game->player;
	for (int i = 0; i < 60 && game->move[i] < 64; ++i) {
		const int x = game->move[i];
		const bool passed = !can_move(b.player, b.opponent);
		if (passed) {
			board_pass(&b);
			colour = !colour;
		}
		Move m;
		if ((b.player | b.opponent) & x_to_bit[x]) return;
		board_get_move(&b, x, &m);
		if (m.flipped == 0) return;
		f(b, colour, x, passed);
		board_play(&b, &m);
		colour = !colour;
	}
}
