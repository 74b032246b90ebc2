// Moves as text ("f5", "--") and from text or from a point on the board
// window.
#pragma once

#include "frontend/model/board.h"

#include <string>
#include <string_view>

namespace mivaro {

// A square as a lower-case column letter and a row digit; "--" for a pass,
// no move, or anything that is not a square.
std::string mv_to_str(int mv);
// Two characters: the tens digit, or a blank below 10, and the units digit.
// Only 0-99 fit; other numbers show the last two digits of their size.
std::string two_digit(int n);
// Reads a move from text: the last letter A-H (either case) is the column
// and the last digit 1-8 the row, anything else is ignored, so "f5", "F5"
// and "5f" all give F5. A 'p' anywhere makes it a pass. NO_MOVE when no
// square is named.
MoveType text_to_mv(std::string_view text);
// The square under point (h, v) of the board window, whose squares are 34
// pixels apart with centres at (34·column, 34·row); NO_MOVE off the squares.
MoveType pos_to_mv(int h, int v);

} // namespace mivaro
