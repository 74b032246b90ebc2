/*
 * Holds text readers for commands and options, line input, duration and number formatting, and
 * process clocks. Each parse_ reader returns the position just after what it read, so calls chain
 * along a command line. parse_int and parse_real return their start unchanged when nothing is
 * read, and number, boolean and time targets are written only on success. string_duplicate and
 * string_read_line treat allocation failure as fatal, and their results are released with free.
 */
#include "engine/control/util.h"

#include "engine/control/report.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <sys/resource.h>

const char* parse_skip_spaces(const char* s)
{
	if (s)
		while (std::isspace(static_cast<unsigned char>(*s))) ++s;
	return s;
}

// Copies at most n bytes, so word must hold n + 1. A longer word is cut, and the returned pointer
// rests inside it. With no word, word is empty and the pointer lies just past the spaces.
const char* parse_word(const char* s, char* word, int n)
{
	if (s == nullptr) return nullptr;
	s = parse_skip_spaces(s);
	int i = 0;
	while (i < n && *s && !std::isspace(static_cast<unsigned char>(*s))) word[i++] = *s++;
	word[i] = '\0';
	return s;
}

const char* parse_int(const char* s, int* value)
{
	if (s == nullptr) return s;
	char* end;
	errno = 0;
	// strtol skips leading spaces itself. errno is cleared afterwards so that an out-of-range
	// value, clamped next, leaves no error behind: "99999999999" gives INT_MAX.
	const long v = std::strtol(s, &end, 10);
	errno = 0;
	if (end == s) return s;
	*value = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
	return end;
}

int parse_int(const char* s, int default_value)
{
	parse_int(s, &default_value);
	return default_value;
}

const char* parse_boolean(const char* s, bool* b)
{
	char word[8];
	// Words are cut at 6 bytes. An unknown word leaves *b unchanged but is still consumed.
	s = parse_word(s, word, 6);
	if (s == nullptr) return s;
	for (const char* no : {"false", "off", "no", "0"})
		if (std::strcmp(word, no) == 0) *b = false;
	for (const char* yes : {"true", "on", "yes", "1"})
		if (std::strcmp(word, yes) == 0) *b = true;
	return s;
}

// Infinities and NaN parse as reals but are no sensible value for any
// option: they are refused like any other unreadable text.
const char* parse_real(const char* s, double* x)
{
	if (s == nullptr) return s;
	s = parse_skip_spaces(s);
	char* end;
	errno = 0;
	const double v = std::strtod(s, &end);
	errno = 0;
	if (end == s || !std::isfinite(v)) return s;
	*x = v;
	return end;
}

bool parse_time(const char* s, long long* ms)
{
	if (s == nullptr) return false;
	long long field[4];
	int n = 0;
	// Reads up to four colon-separated integers, the last being seconds, then an optional
	// fraction. For "1:30.5", 30 + 1 × 60 = 90 s, plus 0.5, gives 90500 ms. ".5" alone gives 500
	// ms, while ".0" or "" return false.
	for (;;) {
		int v;
		const char* next = parse_int(s, &v);
		if (next == s) break;
		field[n++] = v;
		s = next;
		if (*s != ':' || n == 4) break;
		++s;
	}
	double fraction = 0.0;
	if (*s == '.' && std::isdigit(static_cast<unsigned char>(s[1]))) parse_real(s, &fraction);
	if (n == 0 && fraction == 0.0) return false;

	static const long long unit[4] = {1, 60, 3600, 86400}; // seconds per field, from the last
	long long seconds = 0;
	for (int i = 0; i < n; ++i) seconds += field[n - 1 - i] * unit[i];
	double t = (static_cast<double>(seconds) + fraction) * 1000.0;
	// The clamp keeps the cast to long long within range.
	t = std::fmin(std::fmax(t, -9.0e18), 9.0e18);
	*ms = static_cast<long long>(t);
	return true;
}

long long parse_time(const char* s)
{
	// Unreadable text gives 0.
	long long ms = 0;
	parse_time(s, &ms);
	return ms;
}

char* string_duplicate(const char* s)
{
	if (s == nullptr) return nullptr;
	const size_t n = std::strlen(s) + 1;
	char* copy = static_cast<char*>(std::malloc(n));
	if (copy == nullptr) FATAL_ERROR("util", "Allocation error\n");
	std::memcpy(copy, s, n);
	return copy;
}

char* string_read_line(FILE* stream)
{
	// Starts at 256 bytes and doubles whenever the next byte would leave no room for the
	// terminator. A last line without a newline is still returned, and an empty line gives "".
	// Null comes only when the stream ends before any byte.
	size_t size = 256, n = 0;
	char* line = static_cast<char*>(std::malloc(size));
	if (line == nullptr) FATAL_ERROR("util", "Allocation error\n");
	int c;
	while ((c = std::getc(stream)) != EOF && c != '\n') {
		// No command is that long: the rest of such a line is read and
		// dropped, so that input without newlines cannot take all memory.
		if (n == STRING_LINE_MAX) continue;
		if (n + 1 == size) {
			size *= 2;
			char* grown = static_cast<char*>(std::realloc(line, size));
			if (grown == nullptr) {
				std::free(line);
				FATAL_ERROR("util", "Allocation error\n");
			}
			line = grown;
		}
		line[n++] = static_cast<char>(c);
	}
	if (c == EOF && n == 0) {
		std::free(line);
		return nullptr;
	}
	line[n] = '\0';
	return line;
}

// -45123 ms prints "-0:45.123". When justified, three spaces go before the hours form and six
// before the minutes form, so both line up with the days form at 15 characters.
void time_print(long long ms, bool justified, FILE* stream)
{
	const char* pad = justified ? "   " : "";
	const bool negative = ms < 0;
	const unsigned long long t = negative ? 0ULL - static_cast<unsigned long long>(ms) : static_cast<unsigned long long>(ms);
	const unsigned long long days = t / 86400000ULL;
	const int hours = static_cast<int>(t / 3600000ULL % 24), minutes = static_cast<int>(t / 60000ULL % 60);
	const int seconds = static_cast<int>(t / 1000ULL % 60), millis = static_cast<int>(t % 1000ULL);

	// The sign goes on the leading field, even when that field is 0, so that
	// a negative duration under a minute does not print as a positive one.
	char lead[32];
	const unsigned long long leading = days ? days : hours ? static_cast<unsigned long long>(hours) : static_cast<unsigned long long>(minutes);
	std::snprintf(lead, sizeof lead, "%s%llu", negative ? "-" : "", leading);
	if (days) std::fprintf(stream, "%2s:%02d:%02d:%02d.%03d", lead, hours, minutes, seconds, millis);
	else if (hours) std::fprintf(stream, "%s%2s:%02d:%02d.%03d", pad, lead, minutes, seconds, millis);
	else std::fprintf(stream, "%s%s%2s:%02d.%03d", pad, pad, lead, seconds, millis);
}

// For 2500 with unit "B", k = 1 and the value becomes 2.5. It has a fraction and is under 10, so
// it gets 3 decimals: " 2.500 KB". A whole value gets 1 decimal. Zero, non-finite values and
// magnitudes under 1e-24 keep k = 0 and the blank prefix. Clamping k to ±6 keeps it within the 13
// prefixes.
char* format_scientific(const char* unit, char* buffer, double value)
{
	static const char* const prefix[13] = {"a", "f", "p", "n", "\xCE\xBC", "m", " ", "K", "M", "G", "T", "P", "E"};
	int k = 0;
	const double magnitude = std::fabs(value);
	if (std::isfinite(value) && magnitude >= 1e-24) {
		k = static_cast<int>(std::floor(std::log10(magnitude) / 3.0));
		k = k < -6 ? -6 : k > 6 ? 6 : k;
		value *= std::pow(10.0, -3.0 * k);
	}
	const double a = std::fabs(value);
	int decimals = 1;
	if (a - std::floor(a) >= 0.01) decimals = std::fabs(value + 0.05) < 10 ? 3 : std::fabs(value + 0.5) < 100 ? 2 : 1;
	std::snprintf(buffer, FORMAT_SCIENTIFIC_SIZE, " %5.*f %s%s", decimals, value, prefix[k + 6], unit);
	return buffer;
}

long long cpu_clock()
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	// Counts only user time, not system time, summed over the process's threads.
	return static_cast<long long>(u.ru_utime.tv_sec) * 1000 + u.ru_utime.tv_usec / 1000;
}

long long real_clock()
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	// Monotonic, so it is unaffected by changes to the wall clock; only differences between
	// readings are meaningful.
	return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
