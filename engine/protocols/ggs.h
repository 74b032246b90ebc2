// The client of a GGS (Generic Game Server) Othello server: it logs in,
// accepts or requests matches, and plays its games, synchro matches (two
// games at once, one per colour) included.
#pragma once

#include <string>
#include <vector>

struct UI;

void ggs_init(UI* ui);
void ggs_loop(UI* ui);
void ggs_free(UI* ui);

// The name of the handler a message goes to ("" for none); nothing is run.
const char* ggs_message_kind(const std::vector<std::string>& message);
