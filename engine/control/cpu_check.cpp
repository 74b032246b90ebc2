// The x86-64-v3 build checks its processor before any of its code runs: a
// processor without AVX2 or BMI2 would otherwise die of an illegal
// instruction before printing anything. This file alone is compiled for
// the baseline instruction set, and runs as the first constructor.
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <unistd.h>

static bool has_x86_64_v3()
{
	unsigned a, b, c, d;
	if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
	const unsigned fma = 1u << 12, movbe = 1u << 22, popcnt = 1u << 23, osxsave = 1u << 27, avx = 1u << 28, f16c = 1u << 29;
	const unsigned leaf1 = fma | movbe | popcnt | osxsave | avx | f16c;
	if ((c & leaf1) != leaf1) return false;
	// The system must save the vector registers' upper halves (XCR0 bits 1-2).
	unsigned lo, hi;
	__asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
	if ((lo & 6) != 6) return false;
	const unsigned bmi1 = 1u << 3, avx2 = 1u << 5, bmi2 = 1u << 8;
	if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || (b & (bmi1 | avx2 | bmi2)) != (bmi1 | avx2 | bmi2)) return false;
	const unsigned lzcnt = 1u << 5;
	return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & lzcnt);
}

// glibc hands the program's arguments to constructors, so the portable
// build can be started with the same command line.
__attribute__((constructor(101))) static void cpu_check(int, char** argv, char** envp)
{
	const char* pretend = std::getenv("VEXO_PRETEND_NO_AVX2");
	if (has_x86_64_v3() && !(pretend && *pretend && std::strcmp(pretend, "0") != 0)) return;
	char path[PATH_MAX];
	const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 16);
	if (n > 0) {
		path[n] = '\0';
		char* slash = std::strrchr(path, '/');
		std::strcpy(slash ? slash + 1 : path, "vexo-generic");
		execve(path, argv, envp);
	}
	std::fputs("vexo: this processor lacks AVX2, BMI2 or LZCNT (x86-64-v3); run vexo-generic, the build for any x86-64 processor\n",
	           stderr);
	std::exit(EXIT_FAILURE);
}
