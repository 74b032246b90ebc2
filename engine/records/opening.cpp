#include "engine/records/opening.h"

#include "engine/board/move.h"
#include "engine/control/play.h"

#include <cctype>

const char* opening_name(const Play* play, OpeningLanguage language)
{
	const OpeningName* table = language == OPENING_FRENCH ? opening_names_french : opening_names_english;
	const char* name = nullptr;
	Board board = play->initial_board;
	for (int i = 0; i < play->i_game; ++i) {
		board_play(&board, &play->game[i]);
		Board unique;
		board_unique(&board, &unique);
		for (const OpeningName* entry = table; entry->name; ++entry)
			if (board_equal(&unique, &entry->board)) {
				name = entry->name;
				break;
			}
	}
	return name;
}

// The code point at `*s`, which moves past it. A malformed sequence gives
// U+FFFD and stops before the first byte that does not continue it, so a
// NUL is never skipped and the walk never leaves the string.
static char32_t decode(const unsigned char** s)
{
	const unsigned char* p = *s;
	const unsigned char lead = p[0];
	const int n = lead < 0x80 ? 0 : lead < 0xC0 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : -1;
	if (n < 0) {
		*s = p + 1;
		return 0xFFFD;
	}
	char32_t c = n == 0 ? lead : lead & (0x3F >> n);
	for (int i = 1; i <= n; ++i) {
		if ((p[i] & 0xC0) != 0x80) {
			*s = p + i;
			return 0xFFFD;
		}
		c = c << 6 | (p[i] & 0x3F);
	}
	*s = p + n + 1;
	return c;
}

// Blanks and punctuation, ASCII or the few that French typing produces
// (no-break spaces, guillemets, typographic quotes and dashes).
static bool is_skipped(char32_t c)
{
	if (c < 0x80) return !std::isalnum(static_cast<int>(c));
	return c == 0xA0 || c == 0xAB || c == 0xB7 || c == 0xBB || (c >= 0x2010 && c <= 0x201F) || c == 0x2026 || c == 0x202F;
}

static char32_t fold(char32_t c)
{
	if (c < 0x80) return static_cast<char32_t>(std::tolower(static_cast<int>(c)));
	if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20; // Latin-1 capitals
	if (c == 0xE8 || c == 0xE9 || c == 0xEA) return 'e';
	if (c == 0xE0) return 'a';
	if (c == 0xEF) return 'i';
	return c;
}

// The next character of a name that counts in a comparison, 0 at its end.
static char32_t next_letter(const unsigned char** s)
{
	while (**s) {
		const char32_t c = decode(s);
		if (!is_skipped(c)) return fold(c);
	}
	return 0;
}

// A text that goes on after an entry's name does not match it: "tiger 2"
// or a longer variation name is not taken for the tiger, and an unknown
// name falls through to being read as moves rather than playing a line the
// user did not ask for.
static bool same_name(const char* a, const char* b)
{
	auto s = reinterpret_cast<const unsigned char*>(a);
	auto t = reinterpret_cast<const unsigned char*>(b);
	for (;;) {
		const char32_t x = next_letter(&s), y = next_letter(&t);
		if (x != y) return false;
		if (x == 0) return true;
	}
}

const char* opening_moves(const char* text)
{
	for (const OpeningLine* line = opening_lines; line->name; ++line)
		if (same_name(text, line->name)) return line->moves;
	return nullptr;
}
