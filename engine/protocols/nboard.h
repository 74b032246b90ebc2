// The NBoard protocol: a graphical board program drives the engine with
// one command a line. The engine never plays on its own: it answers "go"
// and "hint", and follows the moves the board program sends for both sides.
#pragma once

struct UI;

void nboard_init(UI* ui);
void nboard_loop(UI* ui);
void nboard_free(UI* ui);

// Runs one command as parse_command splits it; false when the protocol
// must end.
bool nboard_command(UI* ui, const char* cmd, const char* param);

// A reply: the text and a newline on standard output, flushed, and
// mirrored into the log.
void nboard_send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A refused command: "Error: ", the text and a newline on the error output,
// and mirrored into the log.
void nboard_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
