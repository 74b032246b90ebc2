#include "engine/control/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void report_fatal(const char* module, const char* function, int line, const char* format, ...)
{
	const int e = errno;
	std::fprintf(stderr, "\nFATAL ERROR: %s : %s : %d : ", module, function, line);
	if (e) std::fprintf(stderr, "\terror #%d : %s", e, std::strerror(e));
	std::fputc('\n', stderr);
	va_list args;
	va_start(args, format);
	std::vfprintf(stderr, format, args);
	va_end(args);
	std::fflush(stderr);
	std::exit(EXIT_FAILURE);
}

void report_error(const char* module, const char* function, int line, const char* format, ...)
{
	const int e = errno;
	std::fprintf(stderr, "\nERROR: %s : %s : %d :", module, function, line);
	if (e) std::fprintf(stderr, " error #%d : %s", e, std::strerror(e));
	std::fputc('\n', stderr);
	va_list args;
	va_start(args, format);
	std::vfprintf(stderr, format, args);
	va_end(args);
	errno = 0;
}

void report_warning(const char* format, ...)
{
	std::fputs("\nWARNING: ", stderr);
	va_list args;
	va_start(args, format);
	std::vfprintf(stderr, format, args);
	va_end(args);
}
