#include "frontend/model/move_text.h"

namespace mivaro {

std::string mv_to_str(int mv)
{
	if (!is_square(mv)) return "--";
	return {static_cast<char>('a' + mv % 9 - 1), static_cast<char>('0' + mv / 9)};
}

std::string two_digit(int n)
{
	const int last_two = (n < 0 ? -n : n) % 100;
	return {last_two <= 9 ? ' ' : static_cast<char>('0' + last_two / 10), static_cast<char>('0' + last_two % 10)};
}

MoveType text_to_mv(std::string_view text)
{
	int row = 0, column = 0;
	for (const char ch : text) {
		if (ch == 'p' || ch == 'P') return PASS;
		if (ch >= '1' && ch <= '8') row = ch - '0';
		else if (ch >= 'a' && ch <= 'h') column = ch - 'a' + 1;
		else if (ch >= 'A' && ch <= 'H') column = ch - 'A' + 1;
	}
	return row && column ? static_cast<MoveType>(square_of(row, column)) : NO_MOVE;
}

MoveType pos_to_mv(int h, int v)
{
	// A square reaches from 18 pixels before its centre to 15 after; points
	// left of or above the squares are refused before dividing, where
	// truncation towards zero would not tell them apart.
	if (h + 18 < 34 || v + 18 < 34) return NO_MOVE;
	const int column = (h + 18) / 34, row = (v + 18) / 34;
	return column <= 8 && row <= 8 ? static_cast<MoveType>(square_of(row, column)) : NO_MOVE;
}

} // namespace mivaro
