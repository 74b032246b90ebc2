/*
 * Chooses the protocol the process speaks and runs the input side that all protocols share.
 * ui_select copies one protocol's code and hooks into the UI; ui_play_init copies ui->type into
 * the controller, so it must follow ui_select. A detached thread in ui_read_input reads stdin line
 * by line, acts on stop and quit words at once, ahead of the protocol, and then queues every line
 * in ui->event. The protocol loop takes the lines with ui_event_wait. The input thread sets a
 * search's stop_pending flag, and ui_event_wait clears it when the protocol reaches the stop line.
 */
#include "engine/control/ui.h"

#include "engine/book/book_file.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/text_ui.h"
#include "engine/control/ui_type.h"
#include "engine/control/util.h"
#include "engine/protocols/ggs.h"
#include "engine/protocols/gtp.h"
#include "engine/protocols/nboard.h"
#include "engine/protocols/xboard.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

// The protocols that run as a UI, with their hooks.
static const struct {
	int type;
	void (*init)(UI*);
	void (*loop)(UI*);
	void (*free)(UI*);
} ui_protocols[] = {
    {UI_VEXO, text_ui_init, text_ui_loop, text_ui_free},
    {UI_NBOARD, nboard_init, nboard_loop, nboard_free},
    {UI_XBOARD, xboard_init, xboard_loop, xboard_free},
    {UI_GTP, gtp_init, gtp_loop, gtp_free},
    {UI_GGS, ggs_init, ggs_loop, ggs_free},
};

// Matches the name against each row's protocol name. UI_CASSIO has a name but no row, so "cassio"
// returns false. The first match sets the type and all three hooks together.
bool ui_select(UI* ui, const char* name)
{
	for (const auto& p : ui_protocols) {
		if (std::strcmp(name, ui_type_name(p.type)) != 0) continue;
		ui->type = p.type;
		ui->init = p.init;
		ui->loop = p.loop;
		ui->free = p.free;
		return true;
	}
	return false;
}

void ui_play_init(UI* ui, void (*observer)(Result*))
{
	// Only play[0] is prepared here. The book and this play's search are linked both ways before
	// the book is opened.
	Play* play = &ui->play[0];
	play_init(play);
	play->search.id = 1;
	play->search.observer = observer;
	play->type = ui->type;
	play->book = &ui->book;
	ui->book.search = &play->search;
	book_open(&ui->book, options.book_file);
}

void ui_stop_search(Play* play)
{
	search_request_stop(&play->search, STOP_USER);
	if (options.info) std::fputs("[stop on user demand]\n", stderr);
}

static void queue_line(Event* event, char* line)
{
	// The lock orders the add against the consumer in event_wait. notify_one wakes one waiting
	// reader.
	std::lock_guard<std::mutex> hold(event->mutex);
	event_add_message(event, line);
	event->cond.notify_one();
}

// The GTP cleaning: the line ends at a comment, tabs become spaces and the
// other control and non-ASCII bytes go.
static void gtp_clean(char* line)
{
	char* out = line;
	// Works in place, and out never passes s, so the line only shrinks. For example, "play\tc4 #
	// x" becomes "play c4 ".
	for (const char* s = line; *s && *s != '#'; ++s) {
		const unsigned char c = static_cast<unsigned char>(*s);
		if (c == '\t') *out++ = ' ';
		else if ((c >= ' ' && c < 128) || c == '\n') *out++ = static_cast<char>(c);
	}
	*out = '\0';
}

// The lines that stop searches as the input thread reads them.
static bool is_stop_line(const UI* ui, const char* word)
{
	// For these words the input thread stops play[0] without clearing the queue. "stop" itself is
	// handled earlier, in ui_read_input.
	return std::strcmp(word, "stop") == 0 || (ui->type == UI_NBOARD && std::strcmp(word, "ping") == 0) ||
	       (ui->type == UI_XBOARD && std::strcmp(word, "?") == 0);
}

void ui_read_input(UI* ui)
{
	Event* event = &ui->event;
	while (event->loop && !std::feof(stdin) && !std::ferror(stdin)) {
		char* line = string_read_line(stdin);
		if (line) {
			if (ui->type == UI_GTP) gtp_clean(line);
			// parse_word copies at most 5 bytes, so a longer first word is cut: "quitting" becomes
			// "quitt" and matches neither quit nor stop. Lowercasing lets "STOP" and "Quit" count.
			char word[6];
			parse_word(line, word, 5);
			for (char* c = word; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
			const bool quit = std::strcmp(word, "quit") == 0 || std::strcmp(word, "q") == 0;
			if (std::strcmp(word, "stop") == 0 || quit) {
				// "stop" cuts the queue; "quit" lets what was queued before it
				// run (a script's last command must not be lost), then ends.
				if (!quit) {
					event_clear(event);
					if (options.info) std::fputs("<stop>\n", stderr);
					// Stays set until ui_event_wait hands this stop line to the protocol.
					ui->play[0].search.stop_pending = true;
				}
				ui_stop_search(&ui->play[0]);
				// A GGS UI runs both plays, so both searches are stopped.
				if (ui->type == UI_GGS) ui_stop_search(&ui->play[1]);
				ui->book.stop = true;
				if (quit) event->loop = false;
			} else if (is_stop_line(ui, word)) {
				ui->play[0].search.stop_pending = true;
				ui_stop_search(&ui->play[0]);
			}
			// Every line, stop and quit included, is queued as well, so the protocol still sees
			// and answers it.
			queue_line(event, line);
		} else if (std::ferror(stdin)) {
			// An interrupted read is cleared and ends the reading, like the end of input. Any
			// other read error goes to FATAL_ERROR.
			if (errno != EINTR) FATAL_ERROR("ui", "stdin is broken\n");
			std::clearerr(stdin);
			event->loop = false;
		} else {
			// The protocol receives an "eof" line, so its loop learns that no more input will
			// come.
			queue_line(event, string_duplicate("eof"));
			event->loop = false;
		}
	}
	if (options.info) std::fputs("<exit ui_read_input>\n", stderr);
	// Set last, so a reader that sees input_done knows the read loop has exited.
	ui->input_done = true;
}

void ui_start_input(UI* ui)
{
	ui->input_done = false;
	std::thread(ui_read_input, ui).detach();
}

void ui_event_wait(UI* ui, char** cmd, char** param)
{
	event_wait(&ui->event, cmd, param);
	// The stop line has reached the protocol: searches after it run.
	if (*cmd && is_stop_line(ui, *cmd)) ui->play[0].search.stop_pending = false;
	// With the echo option, each command taken is printed back; a missing parameter prints as
	// empty.
	if (options.echo && *cmd) std::printf(" %s %s\n", *cmd, *param ? *param : "");
}

// Off until ui_printf_enable(true). It is atomic, so one thread can set it while another reads it.
static std::atomic<bool> ui_printf_on{false};

void ui_printf_enable(bool on)
{
	ui_printf_on = on;
}

void ui_printf(const char* format, ...)
{
	if (!ui_printf_on) return;
	va_list args;
	va_start(args, format);
	std::vprintf(format, args);
	va_end(args);
	std::fflush(stdout);
}

void log_time_stamp(FILE* f)
{
	const std::time_t t = std::time(nullptr);
	std::tm tm;
	localtime_r(&t, &tm);
	// Fields are padded with spaces, not zeros, so month 3 prints as " 3".
	std::fprintf(f, "[%4d/%2d/%2d %2d:%2d:%2d] ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}
