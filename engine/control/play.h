// The game controller every protocol drives: the game record with undo and
// redo, the clocks, a forced opening line, and the engine's own moves,
// hints, pondering and analysis on one Search.
#pragma once

#include "engine/board/move.h"
#include "engine/search/search.h"

#include <mutex>
#include <thread>

enum PlayState { PLAY_IDLE = 0, PLAY_PONDERING = 1, PLAY_ANALYSING = 2, PLAY_THINKING = 3 };

inline constexpr int PLAY_GAME_SIZE = 80;
inline constexpr int PLAY_ERROR_SIZE = 4096;

struct PlayClock {
	long long spent; // ms used so far
	long long left;  // ms left on the clock
	long long extra; // written by a server client only
};

struct PlayForce {
	Move move[PLAY_GAME_SIZE];
	Board board[PLAY_GAME_SIZE + 1];  // board[0] is the initial board
	Board unique[PLAY_GAME_SIZE + 1]; // canonical images of board[]
	int n;
	int i; // next line move
};

struct PlayPonder {
	Board board; // both masks 0 when none
	int move;    // the expected reply the board follows, NOMOVE when none
	std::thread thread;
	bool launched;
	std::mutex lock; // held by the ponder thread while it searches
	bool verbose;
};

struct Play {
	Board board;
	int player;
	Board initial_board;
	int initial_player;
	Search search;
	Result result;
	int type; // protocol code of the owning UI
	Move game[PLAY_GAME_SIZE];
	int n_game; // moves recorded
	int i_game; // moves played; below n_game after undo
	std::atomic<int> state;
	PlayClock time[2];
	long long clock; // monotonic ms at the last move
	PlayForce force;
	PlayPonder ponder;
	struct Book* book; // shared by the protocol's controllers; null for none
	char error_message[PLAY_ERROR_SIZE];
};

inline constexpr const char* PLAY_HEADER = " depth|score|       time   |  nodes (N)  |   N/s    | principal variation";
inline constexpr const char* PLAY_SEPARATOR = "------+-----+--------------+-------------+----------+----------------------";

void play_init(Play* play);
void play_new(Play* play);
void play_release(Play* play);
void play_set_board(Play* play, const char* text);
void play_force_init(Play* play, const char* text);
// The first game of a .txt, .ggf, .sgf, .pgn or .edx file; false with the
// reason in error_message.
bool play_load(Play* play, const char* path);
// The game as a stored record: every recorded move, undone ones included.
void play_to_game(const Play* play, struct Game* game);
void play_go(Play* play, bool update);
void play_hint(Play* play, int n);
void play_ponder(Play* play);
void play_stop_pondering(Play* play);
void play_analyze_start(Play* play);
void play_analyze_stop(Play* play);
void play_update(Play* play, const Move* move);
bool play_is_legal(const Play* play, const Move* move);
// The move of square or PASS x on the current board; nothing flipped for a
// pass or a square that is not empty.
void play_get_move(const Play* play, int x, Move* move);
bool play_move_code(Play* play, int x);
// A move text played when legal; a pass only when the side to move has no
// move but the game goes on. With `whole`, nothing may follow the move.
bool play_user_move(Play* play, const char* text, bool whole);
void play_undo(Play* play);
void play_redo(Play* play);
void play_symmetry(Play* play, int s);
bool play_is_game_over(const Play* play);
// Adds the game's positions to the book (searching their leaves), then
// links, negamaxes and saves it to the book file's ".store" side file.
void play_store(Play* play);

// The best move stored for the position: PV table first, then the main one.
int search_hash_move(Search* search, const Board* board);
