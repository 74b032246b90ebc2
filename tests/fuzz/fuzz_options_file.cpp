// Options files of any content. Inputs that could name a file outside the
// working directory (a device that never ends, say) or ask for the help
// text (which ends the process by design) are skipped.
#include "engine/control/options.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	static const Options defaults = options;
	static const std::string path = "/tmp/vexo-fuzz-options-" + std::to_string(getpid()) + ".ini";
	const std::string text(reinterpret_cast<const char*>(data), size);
	if (text.find('/') != std::string::npos || text.find('?') != std::string::npos || text.find("help") != std::string::npos)
		return 0;
	FILE* f = std::fopen(path.c_str(), "wb");
	std::fwrite(text.data(), 1, text.size(), f);
	std::fclose(f);
	options_read_file(path.c_str());
	std::remove(path.c_str());
	static FILE* sink = std::fopen("/dev/null", "w");
	FILE* err = stderr;
	stderr = sink; // range warnings
	options_check_bounds();
	stderr = err;
	options_print(sink);
	options_release();
	options = defaults;
	return 0;
}
