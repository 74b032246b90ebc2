// A GGS server for the client's tests: it listens on 127.0.0.1 at a port
// of the system's choosing and serves one client at a time from a thread
// of the test process, which collects every line the client sends. The
// test drives the server side of the dialogue: the login prompts, the /os
// service, match offers, boards with clocks, the opponent's moves (legal
// moves drawn from a fixed seed), match ends, operators' tells, a "server
// delay", and bad input of every kind.
#pragma once

#include "engine/board/board.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class GgsServer {
public:
	// `me` is the server's own player, the client's opponent.
	explicit GgsServer(std::string me = "opp");
	~GgsServer();
	GgsServer(const GgsServer&) = delete;
	GgsServer& operator=(const GgsServer&) = delete;

	int port() const { return port_; }
	// Waits for the client to connect.
	bool accept(int timeout_ms);
	// The login dialogue: true when the client answered the prompts with
	// `login` and the password, and set itself up with the server and /os.
	bool login(const std::string& login, const std::string& password, int timeout_ms);

	// Raw bytes to the client.
	void send(const std::string& text);
	// The next line from the client that begins with `prefix` (the lines
	// before it are consumed); false after `timeout_ms`.
	bool expect(const std::string& prefix, int timeout_ms, std::string* line = nullptr);
	// Every line the client sent so far.
	std::vector<std::string> received() const;
	// Ends the connection as a crashing server would.
	void disconnect();

	struct Game {
		std::string id;
		Board initial;      // black's discs in player
		Board board;        // black's discs in player, whatever the side to move
		int to_move = 0;    // BLACK or WHITE
		int client = 0;     // the client's colour
		std::vector<std::string> moves;
		long long client_ms = 0; // the time the client took
		bool client_illegal = false;
	};
	struct MatchEnd {
		std::vector<Game> games;
		bool finished = false; // every game played to its end
	};
	// A match between the client `login` and the server, with its games
	// played out: one game, or two at once for a synchro match (the client
	// black in the first, white in the second). After `max_moves` moves in
	// a game the match ends anyway. Each side's clock shows `clock`.
	MatchEnd play_match(const std::string& login, const std::string& id, bool synchro, bool client_black,
	                    int max_moves, const std::string& clock, int timeout_ms);

	// A board message as the /os service draws it.
	static std::string board_message(const Game& game, bool join, const std::string& black, const std::string& white,
	                                 const std::string& clock);

private:
	void read_lines();
	bool next_line(std::string* line, int timeout_ms);
	bool play_server_move(Game* game);
	bool play_client_move(Game* game, const std::string& move);

	std::string me_;
	int listener_ = -1;
	int client_ = -1;
	int port_ = 0;
	std::thread reader_;
	mutable std::mutex lock_;
	std::condition_variable arrived_;
	std::deque<std::string> pending_;
	std::vector<std::string> all_;
	bool closed_ = false;
	unsigned long long seed_ = 0x9e3779b97f4a7c15ULL;
};
