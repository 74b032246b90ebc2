// The client's session on a GGS server and the games it plays there: the
// boards the server sends are followed on the UI's two controllers (the
// second one for the white game of a synchro match) and the engine's moves
// are sent back.
#pragma once

#include "engine/protocols/ggs_client.h"
#include "engine/protocols/ggs_message.h"

#include <string>

struct UI;

struct GGSSession {
	UI* ui = nullptr;
	GGSClient client;
	std::string me;
	bool in_match = false;
	GGSGameType match_type; // of my match under way
	bool same_game = true;  // both controllers hold one position
	std::string last_request;
	int loop_count = 0;
	std::string loop_command;
	long long loop_due = 0;
	std::string last_command; // the last line typed for the server
	std::string retry_command;
	long long retry_due = 0;
	long long last_refresh = 0;
};

// A join or update of one of my games (or someone else's).
void ggs_board(GGSSession* session, const GGSBoard& board);
