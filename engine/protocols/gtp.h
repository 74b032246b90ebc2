// The Go Text Protocol adapted to Othello: a referee or a graphical board
// sends one command a line, optionally numbered, and every reply is a
// success ("=") or a failure ("?") line followed by an empty line. The
// engine plays no side on its own: it moves when asked by genmove.
#pragma once

struct UI;

void gtp_init(UI* ui);
void gtp_loop(UI* ui);
void gtp_free(UI* ui);

// Runs one command line as parse_command splits it (an id, when present,
// is the command word); false when the protocol must end.
bool gtp_command(UI* ui, const char* cmd, const char* param);
