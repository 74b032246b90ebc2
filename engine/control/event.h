// The queue of input lines between the input thread, which appends, and
// the protocol loop, which takes them in order.
#pragma once

#include "engine/search/spin_lock.h"

#include <condition_variable>
#include <mutex>

struct Event {
	char** ring; // heap strings owned by the ring
	int capacity;
	int first; // read index
	int last;  // write index; empty when first == last
	SpinLock spin;
	std::mutex mutex;
	std::condition_variable cond;
	bool loop; // the input thread keeps reading
};

void event_init(Event* event);
void event_free(Event* event);
// Appends a line (taking ownership); a full ring doubles.
void event_add_message(Event* event, char* message);
// The oldest line (the caller owns it), or null without waiting.
char* event_peek(Event* event);
void event_clear(Event* event);
// Whether a line waits, without taking it.
bool event_exist(Event* event);
// Waits for a line and splits it into command and parameter; the previous
// strings in *cmd and *param are freed.
void event_wait(Event* event, char** cmd, char** param);

// The first word (or the word after "set"), lower-cased, and the rest of
// the line after an optional "=": each at most n characters.
void parse_command(const char* line, char* cmd, char* param, int n);
