/*
 * Turns book values and line counts into short display texts.
 */
#include "frontend/book/book_text.h"

#include <cstdio>

namespace mivaro {

std::string book_val_str(int v)
{
	char text[16];
	// Values from 102 up are wins by v - 100 discs (106 → "+6"), and values from -102 down are
	// losses (-104 → "-4"); anything else is tenths of a disc (35 → "3.5").
	if (v >= 102) std::snprintf(text, sizeof text, "+%d", v - 100);
	else if (v == 101) return "+";
	else if (v == 100) return "0";
	else if (v == -101) return "-";
	else if (v <= -100) std::snprintf(text, sizeof text, "%d", v + 100);
	else std::snprintf(text, sizeof text, "%.1f", v * 0.1);
	return text;
}

std::string book_nodes_str(long n)
{
	// Integer division truncates, so 12345 gives "12k".
	if (n >= 1000000) return std::to_string(n / 1000000) + "M";
	if (n >= 1000) return std::to_string(n / 1000) + "k";
	return std::to_string(n);
}

} // namespace mivaro
