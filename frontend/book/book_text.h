// The texts that show a book move's value and line count on the board and
// in the status line.
#pragma once

#include <string>

namespace mivaro {

// A result as "+6", "-4", "+", "-" or "0"; an evaluation in discs with one
// decimal.
std::string book_val_str(int v);
// A line count, in thousands ("12k") or millions ("3M") when large.
std::string book_nodes_str(long n);

} // namespace mivaro
