/*
 * Builds move records and lists for a board and turns moves into text and back. movelist_get_moves
 * fills a MoveList from the legal-move set with one flip per square, and movelist_exclude unlinks
 * entries. parse_move reads one move with string_to_coordinate, checks it against the board and
 * measures the text it used with move_text_length.
 */
#include "engine/board/move.h"

#include "engine/board/flip.h"
#include "engine/board/get_moves.h"

#include <cctype>

void board_get_move(const Board* board, int x, Move* move)
{
	move->x = x;
	move->flipped = flip(x, board);
}

void movelist_get_moves(MoveList* movelist, const Board* board)
{
	// move[0] is only the list head: previous starts there, so the first generated move is linked
	// from it and each later one from its predecessor.
	Move* previous = movelist->move;
	Move* move = movelist->move + 1;
	for (u64 moves = get_moves(board->player, board->opponent); moves; moves &= moves - 1) {
		const int x = first_bit(moves);
		move->x = x;
		move->flipped = flip(x, board);
		move->score = 0;
		move->cost = 0;
		previous = previous->next = move++;
	}
	// Closes the chain; with no legal move the head's next is null and n_moves is 0.
	previous->next = nullptr;
	movelist->n_moves = static_cast<int>(move - movelist->move - 1);
}

bool movelist_exclude(MoveList* movelist, int x)
{
	// Starting at the head lets the first record be unlinked too; only the first match goes, and
	// its record stays in the array, unreached.
	for (Move* previous = movelist->move; previous->next; previous = previous->next) {
		if (previous->next->x == x) {
			previous->next = previous->next->next;
			--movelist->n_moves;
			return true;
		}
	}
	return false;
}

char* move_to_string(int x, int colour, char* text)
{
	// Column from the low three bits, row from the next three: x = 19 gives "d3", or "D3" for
	// BLACK.
	if (x >= 0 && x < 64) {
		text[0] = static_cast<char>('a' + (x & 7));
		text[1] = static_cast<char>('1' + (x >> 3));
	} else if (x == PASS) {
		text[0] = 'p', text[1] = 'a';
	} else if (x == NOMOVE) {
		text[0] = text[1] = '-';
	} else {
		text[0] = text[1] = '?';
	}
	if (colour == BLACK) {
		text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
		text[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
	}
	text[2] = '\0';
	return text;
}

void move_print(int x, int colour, FILE* stream)
{
	char text[4];
	move_to_string(x, colour, text);
	// A pass comes back from move_to_string as "pa" and is printed as "ps" or "PS".
	if (x == PASS) text[1] = colour == BLACK ? 'S' : 's';
	std::fputs(text, stream);
}

int string_to_coordinate(const char* text)
{
	if (text == nullptr || *text == '\0') return NOMOVE;
	bool skipped = false;
	if (text[0] == '@') {
		text += 1, skipped = true;
	} else if ((text[0] == 'p' || text[0] == 'P') && text[1] == '@') {
		text += 2, skipped = true;
	}
	// Either case is read: "D3" and "d3" both give 3 + 8 * 2 = 19.
	const int c0 = std::tolower(static_cast<unsigned char>(text[0]));
	if (c0 == 'p' && (std::tolower(static_cast<unsigned char>(text[1])) == 'a' ||
	                  std::tolower(static_cast<unsigned char>(text[1])) == 's'))
		return PASS;
	// After a prefix, two more '@' also mean a pass, as in "@@@".
	if (skipped && text[0] == '@' && text[1] == '@') return PASS;
	if ('a' <= c0 && c0 <= 'h' && '1' <= text[1] && text[1] <= '8') return (c0 - 'a') + 8 * (text[1] - '1');
	return NOMOVE;
}

// Length of the move text read by string_to_coordinate: its two characters,
// plus a "p@" or "@" prefix, and the rest of "pass" or of a run of "@".
static int move_text_length(const char* s)
{
	int n = 0;
	if (s[0] == '@') n = 1;
	else if ((s[0] == 'p' || s[0] == 'P') && s[1] == '@') n = 2;
	if (n && s[n] == '@') {
		while (s[n] == '@') ++n;
		return n;
	}
	if (std::tolower(static_cast<unsigned char>(s[n])) == 'p' && std::tolower(static_cast<unsigned char>(s[n + 1])) == 'a' &&
	    std::tolower(static_cast<unsigned char>(s[n + 2])) == 's' && std::tolower(static_cast<unsigned char>(s[n + 3])) == 's')
		return n + 4;
	return n + 2;
}

const char* parse_move(const char* text, const Board* board, Move* move)
{
	const char* s = text;
	while (std::isspace(static_cast<unsigned char>(*s))) ++s;
	const int x = string_to_coordinate(s);
	// PASS and NOMOVE are not squares and occupied squares turn nothing over, so all of them get
	// no flips.
	const bool empty_square = x < 64 && !((board->player | board->opponent) & x_to_bit[x]);
	move->x = x;
	move->flipped = empty_square ? flip(x, board) : 0;
	const bool must_pass = !can_move(board->player, board->opponent);
	// A pass is accepted only when the side has no move, a square only when it turns something
	// over; the returned pointer is then past any leading blanks and the move text.
	if ((x == PASS && must_pass) || move->flipped) return s + move_text_length(s);
	move->flipped = 0;
	// On rejection nothing is consumed: text itself is returned, and x is PASS when the side had
	// to pass, NOMOVE otherwise.
	move->x = must_pass ? PASS : NOMOVE;
	return text;
}
