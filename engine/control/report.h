// The three forms of failure report on the error stream: fatal (the
// program ends), error (the operation fails) and warning (it goes on).
#pragma once

[[noreturn]] void report_fatal(const char* module, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void report_error(const char* module, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define FATAL_ERROR(module, ...) report_fatal(module, __func__, __LINE__, __VA_ARGS__)
#define ERROR(module, ...) report_error(module, __func__, __LINE__, __VA_ARGS__)
