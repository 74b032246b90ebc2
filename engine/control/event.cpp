/*
 * A growable ring of heap strings under a spin lock: the input thread appends lines with
 * event_add_message, and the protocol loop takes them in order. event_peek hands the oldest line's
 * ownership to the caller. event_wait blocks on the condition variable until a line is there, then
 * splits it with parse_command into command and parameter buffers it allocates.
 */
#include "engine/control/event.h"

#include "engine/control/options.h"
#include "engine/control/report.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void event_init(Event* event)
{
	event->capacity = 4;
	event->ring = static_cast<char**>(std::calloc(event->capacity, sizeof(char*)));
	if (event->ring == nullptr) FATAL_ERROR("event", "cannot allocate event buffers\n");
	event->first = event->last = 0;
	event->loop = true;
}

void event_clear(Event* event)
{
	spin_lock(&event->spin);
	for (int i = event->first; i != event->last; i = (i + 1) % event->capacity) {
		std::free(event->ring[i]);
		event->ring[i] = nullptr;
	}
	event->first = event->last = 0;
	spin_unlock(&event->spin);
}

void event_free(Event* event)
{
	event_clear(event);
	std::free(event->ring);
	event->ring = nullptr;
}

void event_add_message(Event* event, char* message)
{
	spin_lock(&event->spin);
	const int slot = event->last;
	event->ring[slot] = message;
	event->last = (event->last + 1) % event->capacity;
	// The ring counts as full when the write index catches the read index, with every slot used.
	// It grows at once so that first == last again means empty. For example, capacity 4 after four
	// adds from first 0 becomes capacity 8, first 0, last 4.
	if (event->last == event->first) {
		// Full: the pending lines move in order to a ring twice as large.
		char** ring = static_cast<char**>(std::calloc(2 * event->capacity, sizeof(char*)));
		if (ring == nullptr) FATAL_ERROR("event", "cannot allocate event buffers\n");
		for (int i = 0; i < event->capacity; ++i) ring[i] = event->ring[(event->first + i) % event->capacity];
		std::free(event->ring);
		event->ring = ring;
		event->first = 0;
		event->last = event->capacity;
		event->capacity *= 2;
	}
	spin_unlock(&event->spin);
	if (options.info) std::fprintf(stderr, "<event add [%d]: %s>\n", slot, message);
}

char* event_peek(Event* event)
{
	spin_lock(&event->spin);
	char* message = nullptr;
	if (event->first != event->last) {
		message = event->ring[event->first];
		event->ring[event->first] = nullptr;
		event->first = (event->first + 1) % event->capacity;
	}
	spin_unlock(&event->spin);
	return message;
}

bool event_exist(Event* event)
{
	spin_lock(&event->spin);
	const bool exist = event->first != event->last;
	spin_unlock(&event->spin);
	return exist;
}

void event_wait(Event* event, char** cmd, char** param)
{
	char* message;
	{
		std::unique_lock<std::mutex> lock(event->mutex);
		while ((message = event_peek(event)) == nullptr) event->cond.wait(lock);
	}
	std::free(*cmd);
	std::free(*param);
	if (options.info) std::fprintf(stderr, "<event wait: %s>\n", message);
	// Both buffers are as long as the whole line, so neither command nor parameter can be cut.
	const size_t n = std::strlen(message) + 1;
	*cmd = static_cast<char*>(std::malloc(n));
	*param = static_cast<char*>(std::malloc(n));
	if (*cmd == nullptr || *param == nullptr) FATAL_ERROR("event", "cannot allocate event buffers\n");
	parse_command(message, *cmd, *param, static_cast<int>(n - 1));
	std::free(message);
}

static const char* read_lower_word(const char* s, char* word, int n)
{
	while (std::isspace(static_cast<unsigned char>(*s))) ++s;
	int i = 0;
	for (; *s && !std::isspace(static_cast<unsigned char>(*s)); ++s)
		if (i < n) word[i++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
	word[i] = '\0';
	return s;
}

void parse_command(const char* line, char* cmd, char* param, int n)
{
	const char* s = read_lower_word(line, cmd, n);
	// "set name = value" is read like "name value".
	if (std::strcmp(cmd, "set") == 0) s = read_lower_word(s, cmd, n);
	while (*s == ' ' || *s == '\t') ++s;
	if (*s == '=') {
		++s;
		while (*s == ' ' || *s == '\t') ++s;
	}
	int i = 0;
	for (; *s && *s != '\r' && *s != '\n' && i < n; ++s) param[i++] = *s;
	param[i] = '\0';
}
