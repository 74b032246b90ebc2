// Option and command values: every reader on the same text, then the
// writers on what was read.
#include "engine/control/util.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	const char* s = text.c_str();
	int i = 0;
	parse_int(s, &i);
	bool b = false;
	parse_boolean(s, &b);
	double x = 0.0;
	parse_real(s, &x);
	long long ms = parse_time(s);
	char word[16];
	for (const char* w = s; w && *w;) {
		const char* next = parse_word(w, word, 15);
		if (next == w) break;
		w = next;
	}
	static FILE* sink = std::fopen("/dev/null", "w");
	time_print(ms, true, sink);
	time_print(i, false, sink);
	char buffer[FORMAT_SCIENTIFIC_SIZE];
	format_scientific(text.size() < 8 ? text.c_str() : "N/s", buffer, x);
	return 0;
}
