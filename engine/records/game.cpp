#include "engine/records/game.h"
#include "engine/records/game_io.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/board/position_code.h"

#include <cstring>

void game_init(Game* game)
{
	std::memset(game, 0, sizeof *game);
	board_init(&game->initial_board);
	game->date.hour = -1;
	std::strcpy(game->name[0], "?");
	std::strcpy(game->name[1], "?");
	std::memset(game->move, NOMOVE, sizeof game->move);
}

void game_set_move(Game* game, int ply, int x)
{
	if (game->move[ply] < 64) game->hash ^= hash_move_table[game->move[ply]][ply];
	game->move[ply] = static_cast<std::uint8_t>(x);
	if (x < 64) game->hash ^= hash_move_table[x][ply];
}

void game_set_name(Game* game, int colour, const char* name)
{
	std::strncpy(game->name[colour], name, 31);
	game->name[colour][31] = '\0';
}

// Replays the stored moves (passing where the side to move has none); the
// number played, stopping at the first that cannot be played. `own_turn`
// tells whether the side to move at the start is to move at the end.
static int game_replay(const Game* game, Board* board, bool* own_turn)
{
	*board = game->initial_board;
	*own_turn = true;
	int ply = 0;
	for (; ply < 60 && game->move[ply] < 64; ++ply) {
		const Board before = *board;
		if (!board_apply_game_move(board, game->move[ply])) {
			*board = before;
			break;
		}
		// One side change for the move, one more for an implicit pass.
		*own_turn = !*own_turn;
		if (!can_move(before.player, before.opponent)) *own_turn = !*own_turn;
	}
	return ply;
}

bool game_check(const Game* game)
{
	Board b;
	bool own_turn;
	const int n = game_replay(game, &b, &own_turn);
	return n == 60 || game->move[n] == NOMOVE;
}

int game_score(const Game* game)
{
	Board b;
	bool own_turn;
	const int n = game_replay(game, &b, &own_turn);
	if ((n < 60 && game->move[n] != NOMOVE) || !board_is_game_over(&b)) return -127;
	// The empty squares go to the winner.
	const int e = board_count_empties(&b), diff = bit_count(b.player) - bit_count(b.opponent);
	const int score = diff > 0 ? diff + e : diff < 0 ? diff - e : 0;
	return own_turn ? score : -score;
}

void game_write_txt(const Game* game, FILE* f)
{
	Board start;
	board_init(&start);
	if (!board_equal(&game->initial_board, &start) || game->player != BLACK) {
		char text[67];
		board_to_string(&game->initial_board, game->player, text);
		std::fprintf(f, "%s;", text);
	}
	for (int i = 0; i < 60 && game->move[i] < 64; ++i) move_print(game->move[i], BLACK, f);
	std::fputc('\n', f);
}

// The record is the file layout itself (little-endian, as this machine).
bool game_read_edx(Game* game, FILE* f)
{
	return std::fread(game, sizeof *game, 1, f) == 1;
}

void game_write_edx(const Game* game, FILE* f)
{
	std::fwrite(game, sizeof *game, 1, f);
}
