/*
 * Splits GGF and SGF text into tokens read straight from the stream. skip_blanks finds the next
 * significant character, and each format's reader classifies it as a game delimiter or as the
 * first capital of a property. read_property then reads the rest of NAME[value], and each call
 * overwrites the token.
 */
#include "engine/records/game_token.h"

#include "engine/board/move.h"

#include <cctype>
#include <cstring>

// Semicolons are skipped only for SGF, where they separate nodes.
static int skip_blanks(FILE* f, bool skip_semicolons)
{
	int c;
	while ((c = std::getc(f)) == ' ' || c == '\t' || c == '\r' || c == '\n' || (skip_semicolons && c == ';')) {
	}
	return c;
}

// A property whose first capital is c: the rest of the name, then the
// bracketed value.
static void read_property(FILE* f, int c, GameToken* token, bool lower, bool escapes)
{
	int n = 0;
	// A name takes at most three capitals; a fourth one ends it and then fails the bracket test.
	while (std::isupper(c) && n < 3) {
		token->name[n++] = static_cast<char>(c);
		c = std::getc(f);
	}
	token->name[n] = '\0';
	if (c != '[') {
		token->kind = c == EOF ? TOKEN_END : TOKEN_ERROR;
		return;
	}
	n = 0;
	for (;;) {
		while ((c = std::getc(f)) != EOF && c != ']') {
			if (escapes && c == '\\' && (c = std::getc(f)) == EOF) break;
			// Characters past the limit are consumed but dropped, so the stream still reaches the
			// closing bracket.
			if (n < TOKEN_VALUE_SIZE) token->value[n++] = static_cast<char>(lower ? std::tolower(c) : c);
		}
		// SGF lists (AB[d5][e4]) come as one value, the items separated by blanks.
		if (!escapes || c == EOF) break;
		const int next = std::getc(f);
		if (next != '[') {
			if (next != EOF) std::ungetc(next, f);
			break;
		}
		if (n < TOKEN_VALUE_SIZE) token->value[n++] = ' ';
	}
	token->value[n] = '\0';
	token->kind = TOKEN_PROPERTY;
}

void game_token_read_ggf(FILE* f, GameToken* token)
{
	// The strings are cleared first, so a delimiter token carries empty ones.
	token->name[0] = token->value[0] = '\0';
	const int c = skip_blanks(f, false);
	if (c == EOF) {
		token->kind = TOKEN_END;
	} else if (c == '(' || c == ';') {
		const int d = std::getc(f);
		if (c == '(' && d == ';') token->kind = TOKEN_OPEN;
		else if (c == ';' && d == ')') token->kind = TOKEN_CLOSE;
		else token->kind = d == EOF ? TOKEN_END : TOKEN_ERROR;
	} else if (std::isupper(c)) {
		read_property(f, c, token, true, false);
	} else {
		token->kind = TOKEN_ERROR;
	}
}

void game_token_read_sgf(FILE* f, GameToken* token)
{
	token->name[0] = token->value[0] = '\0';
	const int c = skip_blanks(f, true);
	if (c == EOF) token->kind = TOKEN_END;
	else if (c == '(') token->kind = TOKEN_OPEN;
	else if (c == ')') token->kind = TOKEN_CLOSE;
	else if (std::isupper(c)) read_property(f, c, token, false, true);
	else token->kind = TOKEN_ERROR;
}

bool game_token_add_move(Game* game, int* n, const char* value)
{
	const char square[3] = {value[0], value[0] ? value[1] : '\0', '\0'};
	const int x = string_to_coordinate(square);
	// A pass, or a move past the 60th, is accepted without being stored.
	if (x == PASS || *n >= 60) return true;
	if (x == NOMOVE) return false;
	game_set_move(game, (*n)++, x);
	return true;
}
