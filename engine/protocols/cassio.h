// The Cassio engine protocol: Cassio sends positions to search with a
// window, a depth and a precision, each request a line starting with
// "ENGINE-PROTOCOL"; the engine answers with search-information lines and
// can be stopped or asked for progress while it searches. It owns one
// search and runs its own loop and input thread.
#pragma once

#include "engine/board/board.h"
#include "engine/control/event.h"
#include "engine/search/search.h"

#include <atomic>
#include <memory>
#include <vector>

// Cassio asks again and again about the positions of the game it shows:
// these many recent ones are remembered.
inline constexpr int CASSIO_POSITIONS = 1024;

struct SearchRelease {
	void operator()(Search* search) const;
};

struct CassioEngine {
	Event event;
	std::unique_ptr<Search, SearchRelease> search;
	std::vector<Board> positions; // most recent first
	// Written by the main loop, read by the input thread to answer at once.
	std::atomic<bool> searching{false};

	CassioEngine() { event_init(&event); }
	~CassioEngine() { event_free(&event); }
	CassioEngine(const CassioEngine&) = delete;
	CassioEngine& operator=(const CassioEngine&) = delete;
};

// The whole protocol; the process's exit status.
int cassio_engine_loop();

// An engine with its search and queue, or null when memory runs out (the
// reply is sent).
std::unique_ptr<CassioEngine> cassio_engine_create();
void cassio_read_input(CassioEngine* engine);
// One queued request, split into its command and the rest; false when it
// ends the protocol.
bool cassio_request(CassioEngine* engine, const char* cmd, const char* param);

// A reply on standard output and in the log.
void cassio_send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// With debug-cassio, a "DEBUG: " line on standard output and in the log.
void cassio_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The numbers of a request, read in order: a missing one keeps its
// default, one that is there but unreadable fails. A bound is a decimal
// number rounded outwards (down for a lower bound).
bool cassio_read_int(const char** s, int* value);
bool cassio_read_bound(const char** s, int* bound, bool upper);

// The probcut level of a request's precision (percent) and depth.
int cassio_selectivity(int precision, int depth, int n_empties);

// A search request served: the information lines, then "ready.".
void cassio_search(CassioEngine* engine, const Board* board, int player, int alpha, int beta, int depth, int precision);
// The search set up for a request; the guessed score.
int cassio_search_setup(Search* search, const Board* board, int player, int alpha, int beta, int depth, int precision);
// Whether the tables already answer the set-up request; *score then
// holds the answer, else a better guess.
bool cassio_can_skip(CassioEngine* engine, int* score);
// False when the board is among the recent positions; else it becomes the
// most recent one.
bool cassio_remember_position(CassioEngine* engine, const Board* board);
// The search-information line of a result.
void cassio_observer(Result* result);
// Starts the information lines of a new request on the set-up position.
void cassio_observer_start(const Board* board, int player);
// Whether an information line went out since the request started.
bool cassio_observer_sent();

// "feed-hash": a line of moves with its score bounds, stored in the
// tables so that the next searches along it start from it.
void cassio_feed_hash(CassioEngine* engine, const char* param);
