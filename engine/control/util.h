// Readers of option and command values, and writers of durations and large
// numbers. Readers take a null or malformed string calmly: they leave the
// target unchanged (or return the given default) and never read past the
// string's end.
#pragma once

#include <cstdio>

const char* parse_skip_spaces(const char* s);
const char* parse_word(const char* s, char* word, int n);
int parse_int(const char* s, int default_value);
const char* parse_int(const char* s, int* value);
const char* parse_boolean(const char* s, bool* b);
const char* parse_real(const char* s, double* x);
long long parse_time(const char* s);
bool parse_time(const char* s, long long* ms);

char* string_duplicate(const char* s);
// A line without its newline (null at the end of the stream); a line
// longer than STRING_LINE_MAX keeps its first STRING_LINE_MAX bytes.
inline constexpr size_t STRING_LINE_MAX = 4 << 20;
char* string_read_line(FILE* stream);

void time_print(long long ms, bool justified, FILE* stream);

// `buffer` must hold FORMAT_SCIENTIFIC_SIZE bytes; longer units are cut.
inline constexpr int FORMAT_SCIENTIFIC_SIZE = 64;
char* format_scientific(const char* unit, char* buffer, double value);

// User CPU time of the process in milliseconds, and a monotonic clock.
long long cpu_clock();
long long real_clock();
