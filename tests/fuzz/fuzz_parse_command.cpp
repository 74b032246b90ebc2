// Protocol lines of any content, split into command and parameter, through
// the event queue as the protocol loop receives them.
#include "engine/control/event.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	const std::string line(reinterpret_cast<const char*>(data), size);
	static Event event;
	static const bool ready = (event_init(&event), true);
	(void)ready;
	for (size_t start = 0; start <= line.size();) {
		size_t end = line.find('\n', start);
		if (end == std::string::npos) end = line.size();
		event_add_message(&event, strdup(line.substr(start, end - start).c_str()));
		start = end + 1;
	}
	char *cmd = nullptr, *param = nullptr;
	while (char* m = event_peek(&event)) {
		const size_t n = std::strlen(m);
		cmd = static_cast<char*>(std::realloc(cmd, n + 1));
		param = static_cast<char*>(std::realloc(param, n + 1));
		parse_command(m, cmd, param, static_cast<int>(n));
		if (std::strlen(cmd) > n || std::strlen(param) > n) __builtin_trap();
		std::free(m);
	}
	std::free(cmd);
	std::free(param);
	return 0;
}
