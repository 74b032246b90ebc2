// WThor game databases: a .wtb game file with WTHOR.JOU (players) and
// WTHOR.TRN (tournaments) beside it.
#pragma once

#include "engine/records/game.h"

#include <cstdint>
#include <cstdio>

struct WThorHeader {
	std::uint8_t century, year, month, day;
	std::uint32_t n_games;
	std::uint16_t n_records;
	std::uint16_t game_year;
	std::uint8_t board_size;
	std::uint8_t game_type;
	std::uint8_t depth; // empties of the theoretical score
	std::uint8_t reserved;
};

struct WThorGame {
	std::uint16_t tournament;
	std::uint16_t black;
	std::uint16_t white;
	std::uint8_t score;             // black's discs at the end
	std::uint8_t theoretical_score; // black's discs in the exact result
	std::uint8_t move[60];          // 10 x rank + file (11 = A1), 0 after the last
};
static_assert(sizeof(WThorGame) == 68);

struct WThorBase {
	WThorHeader header;
	WThorGame* game;
	int n_games;
	char (*player)[20];
	int n_players;
	char (*tournament)[26];
	int n_tournaments;
};

bool wthor_read_header(WThorHeader* header, FILE* f);
bool wthor_write_header(const WThorHeader* header, FILE* f);
void wthor_init(WThorBase* base);
bool wthor_load(WThorBase* base, const char* path);
bool wthor_save(WThorBase* base, const char* path);
void wthor_free(WThorBase* base);

// Replays a game to `empties` empty squares (passing implicitly); the board
// is seen from the side to move, whose colour is *player. The number of
// moves played.
int wthor_replay(const WThorGame* game, int empties, Board* board, int* player);
// The game up to its first illegal move; false when it had one.
bool wthor_to_game(const WThorGame* wthor, Game* game);
int wthor_player_index(WThorBase* base, const char* name);
void wthor_from_game(WThorBase* base, const Game* game, WThorGame* wthor);
void wthor_print_game(const WThorBase* base, int index, FILE* f);

static inline int wthor_square(int code)
{
	return (code - 11) % 10 + 8 * ((code - 11) / 10);
}
