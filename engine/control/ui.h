// The protocol of the process, its input thread and the writers shared by
// the protocols.
#pragma once

#include "engine/book/book.h"
#include "engine/control/event.h"
#include "engine/control/play.h"

#include <atomic>
#include <cstdio>

struct UI {
	Play play[2]; // the protocols use play[0]; a server client both
	Book book;    // shared by both
	int type;     // UIType
	int mode;     // who the engine plays in the text protocol
	Event event;
	std::atomic<bool> input_done; // the input thread has ended
	void (*init)(UI* ui);
	void (*loop)(UI* ui);
	void (*free)(UI* ui);
};

// False for a name it does not know, and nothing changes.
bool ui_select(UI* ui, const char* name);
// Starts the detached thread that reads standard input into ui->event.
void ui_start_input(UI* ui);
void ui_read_input(UI* ui);
void ui_stop_search(Play* play);
// The protocol's controller (play[0]) with its search's observer, linked
// to the book, which is loaded from the `book-file` option.
void ui_play_init(UI* ui, void (*observer)(Result*));
void ui_event_wait(UI* ui, char** cmd, char** param);

// Standard output while the text protocol runs; silent otherwise.
void ui_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ui_printf_enable(bool on);

// The local date and time; the protocols' clock is real_clock().
void log_time_stamp(FILE* stream);
