/*
 * Checks the control utilities' text output and input readers against tables of inputs and
 * expected results. The covered functions are time_print and format_scientific formatting, the
 * parse_* readers for integers, booleans, reals, times and words, and string_read_line's reading
 * of lines from a stream. Each table-driven loop streams the input value on failure, so a failing
 * row can be told apart from the others. Line reading is fed from fmemopen buffers, so no file on
 * disk is involved.
 */
#include "engine/control/util.h"
#include "tests/test_support.h"

#include <cstdlib>
#include <cstring>

namespace {

TEST(TimePrint, Formats)
{
	// Rows are milliseconds traced to fields: 90061001 is 1 day, 1 hour, 1 minute, 1 second and 1
	// ms, printed as 1:01:01:01.001. Leading fields appear only when they are nonzero, and the
	// justified form pads on the left.
	const struct {
		long long ms;
		bool justified;
		const char* text;
	} cases[] = {
	    {0, false, " 0:00.000"},
	    {0, true, "       0:00.000"},
	    {90061001, false, " 1:01:01:01.001"},
	    {3725004, false, " 1:02:05.004"},
	    {3725004, true, "    1:02:05.004"},
	    {59999, false, " 0:59.999"},
	    {-61000, false, "-1:01.000"},
	    {-5000, false, "-0:05.000"}, // the sign survives a zero leading field
	    {-90061001, true, "-1:01:01:01.001"},
	    {31557600000000LL, false, "365250:00:00:00.000"},
	};
	for (const auto& c : cases) {
		// time_print writes to a FILE*, so its output is captured from stdout and compared as a
		// string.
		const std::string out = capture_stdout([&] { time_print(c.ms, c.justified, stdout); });
		EXPECT_EQ(out, c.text) << c.ms;
		// The fixed width of 15 is checked only below one day in either direction, because the day
		// field can have any number of digits: 31557600000000 / 86400000 gives the 365250 days of
		// the last row.
		if (c.justified && c.ms > -86400000 && c.ms < 86400000) {
			EXPECT_EQ(out.size(), 15u);
		}
	}
}

TEST(FormatScientific, Prefixes)
{
	// Values are scaled by thousands to a prefix, for example 1234567 to 1.235 M and 45678 to
	// 45.68 K. 1e30 is past the largest prefix, so it keeps all its digits before E.
	const struct {
		double value;
		const char* unit;
		const char* text;
	} cases[] = {
	    {1234567, "N/s", " 1.235 MN/s"},
	    {12000000, "N/s", "  12.0 MN/s"},
	    {0, "N/s", "   0.0  N/s"},
	    {999, "N", " 999.0  N"},
	    {123456, "", " 123.5 K"},
	    {45678, "", " 45.68 K"},
	    {0.0000025, "s", " 2.500 \xCE\xBCs"},
	    {-1500, "", " -1.500 K"},
	    {1e30, "", " 1000000000000.0 E"},
	};
	for (const auto& c : cases) {
		char buffer[FORMAT_SCIENTIFIC_SIZE];
		// format_scientific returns the buffer it filled, so its result is compared directly.
		EXPECT_STREQ(format_scientific(c.unit, buffer, c.value), c.text) << c.value;
	}
}

TEST(ValueReaders, Integers)
{
	// Leading spaces are skipped and trailing text is ignored. The default is returned when there
	// are no digits or the pointer is null, and out-of-range values clamp to the int limits
	// instead of wrapping.
	EXPECT_EQ(parse_int("42", 7), 42);
	EXPECT_EQ(parse_int("  -13xyz", 7), -13);
	EXPECT_EQ(parse_int("abc", 7), 7);
	EXPECT_EQ(parse_int("", 7), 7);
	EXPECT_EQ(parse_int(nullptr, 7), 7);
	EXPECT_EQ(parse_int("99999999999999999999", 7), 2147483647);
	EXPECT_EQ(parse_int("-99999999999", 7), -2147483647 - 1);
	// This overload returns the text after the number, or the input unchanged with v untouched
	// when nothing could be read.
	int v = 5;
	const char* s = "12 rest";
	EXPECT_STREQ(parse_int(s, &v), " rest");
	EXPECT_EQ(v, 12);
	EXPECT_EQ(parse_int("x", &v), std::string("x"));
	EXPECT_EQ(v, 12);
}

TEST(ValueReaders, Booleans)
{
	// Only an exact lowercase word changes the flag, with surrounding spaces allowed. "ON",
	// "onward", "offline" and "maybe" leave the starting value.
	const struct {
		const char* text;
		bool start, result;
	} cases[] = {
	    {"on", false, true},   {"true", false, true}, {"yes", false, true},   {"1", false, true},
	    {"off", true, false},  {"false", true, false}, {"no", true, false},   {"0", true, false},
	    {"maybe", true, true}, {"ON", false, false},  {"onward", false, false}, {"  off ", true, false},
	    {"offline", true, true},
	};
	for (const auto& c : cases) {
		bool b = c.start;
		parse_boolean(c.text, &b);
		EXPECT_EQ(b, c.result) << c.text;
	}
	bool b = true;
	EXPECT_EQ(parse_boolean(nullptr, &b), nullptr);
}

TEST(ValueReaders, RealsRefuseWhatIsNotAFiniteNumber)
{
	double x = 1.5;
	parse_real(" 2.25", &x);
	EXPECT_EQ(x, 2.25);
	// Each refused text leaves x at the earlier 2.25. Infinities, NaN and the overflowing 1e999
	// are refused.
	for (const char* text : {"abc", "", "inf", "nan", "-infinity", "1e999"}) {
		parse_real(text, &x);
		EXPECT_EQ(x, 2.25) << text;
	}
}

TEST(ValueReaders, Times)
{
	// Colon-separated fields count from the right as seconds (with an optional fraction), minutes,
	// hours and days. In 1:2:3:4:5 the fifth field is dropped: 1 d 2 h 3 min 4 s = 93784000.
	// Unreadable text gives 0, and a large day count must not overflow.
	const struct {
		const char* text;
		long long ms;
	} cases[] = {
	    {"1:30", 90000}, {"2:00:00", 7200000}, {"1:0:0:0", 86400000}, {"2.5", 2500}, {"0", 0},
	    {"1:2:3:4:5", 93784000}, {"10.125", 10125}, {"1:30.5", 90500}, {"abc", 0}, {"", 0},
	    {".5", 500}, {"7.", 7000}, {"2147483647:0:0:0", 2147483647LL * 86400000},
	};
	for (const auto& c : cases) EXPECT_EQ(parse_time(c.text), c.ms) << c.text;
	EXPECT_EQ(parse_time(nullptr), 0);
	long long ms = 42;
	// The bool overload reports failure and leaves ms as it was.
	EXPECT_FALSE(parse_time("abc", &ms));
	EXPECT_EQ(ms, 42);
}

TEST(ValueReaders, Words)
{
	char word[8];
	// At most the given count of characters is copied, so "abcdefghij" with 4 is cut mid-word and
	// the rest stays for the next read.
	const char* s = parse_word("  hello world", word, 7);
	EXPECT_STREQ(word, "hello");
	EXPECT_STREQ(s, " world");
	s = parse_word("abcdefghij", word, 4);
	EXPECT_STREQ(word, "abcd");
	EXPECT_STREQ(s, "efghij");
	EXPECT_EQ(parse_word(nullptr, word, 4), nullptr);
	EXPECT_STREQ(parse_skip_spaces(" \t\n\v\f\rx"), "x");
	EXPECT_EQ(string_duplicate(nullptr), nullptr);
}

TEST(StringReadLine, LinesOfAnyLengthAndTheLastWithoutNewline)
{
	// A 3 MiB line checks that lines of any length are read. The length-14 string keeps its
	// embedded NUL, so the returned C string stops at "with" while the line still ends at its
	// newline.
	const std::string long_line(3 << 20, 'x');
	std::string data = "first\n\n" + long_line + std::string("\nwith\0nul\nlast", 14);
	FILE* f = fmemopen(data.data(), data.size(), "r");
	ASSERT_NE(f, nullptr);
	const std::string expected[] = {"first", "", long_line, "with", "last"};
	for (const auto& e : expected) {
		char* line = string_read_line(f);
		ASSERT_NE(line, nullptr);
		EXPECT_EQ(std::string(line), e);
		std::free(line);
	}
	EXPECT_EQ(string_read_line(f), nullptr);
	std::fclose(f);
}

TEST(StringReadLine, AnEndlessLineIsCutAndTheNextOneStillRead)
{
	// A line longer than STRING_LINE_MAX comes back cut to that length, and the rest up to its
	// newline is skipped so that the next call reads "next".
	std::string data = std::string(STRING_LINE_MAX + 12345, 'y') + "\nnext\n";
	FILE* f = fmemopen(data.data(), data.size(), "r");
	ASSERT_NE(f, nullptr);
	char* line = string_read_line(f);
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(std::strlen(line), STRING_LINE_MAX);
	std::free(line);
	line = string_read_line(f);
	ASSERT_NE(line, nullptr);
	EXPECT_STREQ(line, "next");
	std::free(line);
	std::fclose(f);
}

} // namespace
