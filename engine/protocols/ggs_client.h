// The connection to a GGS server: the socket, the thread that receives
// into the message assembler, the log of what crosses, and sending.
#pragma once

#include "engine/protocols/ggs_message.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct GGSClient {
	int socket = -1;
	std::thread receiver;
	std::atomic<bool> loop{false}; // the connection is up
	std::mutex lock;               // guards assembler
	GGSAssembler assembler;
	FILE* log = nullptr;
};

// Fatal unless host, port, login and password are set and the login is
// short enough for the server.
void ui_login();
// Connects to the `ggs-host` and `ggs-port` options and starts receiving;
// fatal when no address answers within a few seconds.
void ggs_event_init(GGSClient* client);
// Shuts the connection down and joins the receiver.
void ggs_event_free(GGSClient* client);
// The next complete message received, with each of its lines logged.
bool ggs_client_take(GGSClient* client, std::vector<std::string>* message);

void ggs_send(GGSClient* client, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A line whose text must not be seen: the log and the console get a mask.
void ggs_send_secret(GGSClient* client, const std::string& text);
