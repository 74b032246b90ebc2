// The engine's own line protocol: one game shown after every command, the
// engine playing the sides `mode` gives it, and every tool as a command.
#pragma once

struct UI;
struct Play;

void text_ui_init(UI* ui);
void text_ui_loop(UI* ui);
void text_ui_free(UI* ui);

// Runs one command (lower-cased, as parse_command gives it); false when
// the protocol must end.
bool text_ui_command(UI* ui, char* cmd, char* param);

// Help texts by topic; an empty topic prints them all.
void text_ui_help(const char* topic);
// Retro-analysis of the last n moves played (passes not counted).
void text_ui_analyze(Play* play, int n);
