/*
 * Writes fatal errors, errors and warnings to stderr. The first two go through report_located,
 * which prints the module, function and line, adds the errno text when errno is nonzero, then
 * prints the message. A fatal report flushes and exits with failure. An error clears errno so a
 * later report does not repeat it. A warning prints only its message.
 */
#include "engine/control/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The location line of fatal errors and errors, with the system error when
// one is set, then the message.
static void report_located(const char* head, const char* error_format, const char* module, const char* function,
                           int line, const char* format, va_list args)
{
	// errno is read before any output, since fprintf may change it.
	const int e = errno;
	std::fprintf(stderr, head, module, function, line);
	if (e) std::fprintf(stderr, error_format, e, std::strerror(e));
	std::fputc('\n', stderr);
	std::vfprintf(stderr, format, args);
}

void report_fatal(const char* module, const char* function, int line, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	report_located("\nFATAL ERROR: %s : %s : %d : ", "\terror #%d : %s", module, function, line, format, args);
	va_end(args);
	std::fflush(stderr);
	std::exit(EXIT_FAILURE);
}

void report_error(const char* module, const char* function, int line, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	report_located("\nERROR: %s : %s : %d :", " error #%d : %s", module, function, line, format, args);
	va_end(args);
	// Cleared so the next error or fatal report does not show this system error again.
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
