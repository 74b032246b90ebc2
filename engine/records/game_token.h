// Tokens of the bracketed game formats (GGF and SGF): game delimiters and
// properties NAME[value].
#pragma once

#include "engine/records/game.h"

#include <cstdio>

enum GameTokenKind { TOKEN_END, TOKEN_OPEN, TOKEN_CLOSE, TOKEN_PROPERTY, TOKEN_ERROR };

inline constexpr int TOKEN_VALUE_SIZE = 1000;

struct GameToken {
	int kind;
	char name[4];                     // up to three capitals
	char value[TOKEN_VALUE_SIZE + 1]; // cut at 1000 characters
};

// GGF: "(;" and ";)" delimit a game; values are lower-cased.
void game_token_read_ggf(FILE* f, GameToken* token);
// SGF: "(" and ")" delimit (nested) trees, ";" is skipped; a backslash in a
// value takes the next character literally; values keep their case; a list
// of values (AB[d5][e4]) is one value with its items separated by blanks.
void game_token_read_sgf(FILE* f, GameToken* token);

// Appends the move of a B or W value (its first two characters), unless the
// value is a pass ("pa…"); at most 60 moves. False for a value that is no
// square: the game is then unreadable.
bool game_token_add_move(Game* game, int* n, const char* value);
