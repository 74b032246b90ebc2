// The xboard (WinBoard) engine protocol, version 2, variant "reversi":
// moves are drops ("P@f5", "@@@@" for a pass) and the side that moves
// first is called white. The engine plays the colour the board program
// gives it, ponders and analyses.
#pragma once

struct UI;

void xboard_init(UI* ui);
void xboard_loop(UI* ui);
void xboard_free(UI* ui);

// Runs one command as parse_command splits it, in the main loop or in
// analysis mode; false when the protocol must end.
bool xboard_command(UI* ui, const char* cmd, const char* param);

// Protocol output as given (no newline added), flushed, mirrored into the
// log after "vexo> ".
void xboard_send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Error ", the text and a newline on the error output; mirrored into the
// log.
void xboard_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
