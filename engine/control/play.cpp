/*
 * Keeps the board, the game record and the clocks in step. play_new resets everything to the
 * initial board and side. play_update plays a move, records it, charges the mover's clock and
 * advances the forced line. Undo and redo move i_game back and forth below n_game. The forced
 * opening line is kept as boards plus their canonical images, so a game reaches it under any
 * symmetry. Setting the board, undo, redo, symmetry and loading first stop pondering, because the
 * ponder thread searches on the same Search.
 */
#include "engine/control/play.h"

#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/records/game_io.h"
#include "engine/records/opening.h"

#include <cstring>
#include <utility>

void play_init(Play* play)
{
	search_init(&play->search);
	play->search.options.header = PLAY_HEADER;
	play->search.options.separator = PLAY_SEPARATOR;
	board_init(&play->initial_board);
	play->initial_player = BLACK;
	// Each side starts with nothing spent, options.time left and no extra.
	for (PlayClock& c : play->time) c = {0, options.time, 0};
	play->ponder.launched = false;
	play->ponder.verbose = false;
	play->book = nullptr;
	play->error_message[0] = '\0';
	// The board is still the board_init position here; play_new then copies initial_board into the
	// live board.
	play_force_init(play, "F5");
	play_new(play);
}

void play_new(Play* play)
{
	play->board = play->initial_board;
	play->player = play->initial_player;
	// Clears the search tables so a new game starts without results stored during the previous
	// one.
	search_wipe_tables(&play->search);
	for (PlayClock& c : play->time) c.spent = 0, c.left = options.time;
	play->clock = real_clock();
	play->n_game = play->i_game = 0;
	play->state = PLAY_IDLE;
	play->result.move = NOMOVE;
	play->force.i = 0;
	// Both masks zero means there is no ponder position, so play_go cannot mistake the new game
	// for a ponder hit.
	play->ponder.board = {0, 0};
}

void play_release(Play* play)
{
	play_stop_pondering(play);
	play_analyze_stop(play);
	search_release(&play->search);
}

void play_set_board(Play* play, const char* text)
{
	play_stop_pondering(play);
	play->initial_player = board_set(&play->initial_board, text);
	// board_set gave no side to move, so the parity of empties picks it. For example, 60 empties
	// is even, giving BLACK; an odd count gives WHITE, and the masks are swapped so `player` holds
	// the side to move.
	if (play->initial_player == EMPTY) {
		play->initial_player = board_count_empties(&play->initial_board) % 2 == 0 ? BLACK : WHITE;
		if (play->initial_player == WHITE) std::swap(play->initial_board.player, play->initial_board.opponent);
	}
	// The old line was built on the previous initial board, so it is cleared.
	play_force_init(play, "");
	play_new(play);
}

void play_force_init(Play* play, const char* text)
{
	PlayForce* force = &play->force;
	force->n = force->i = 0;
	force->board[0] = play->initial_board;
	board_unique(&force->board[0], &force->unique[0]);
	// An opening's name stands for its moves.
	const char* line = opening_moves(text);
	const char* s = line ? line : text;
	const char* start = s;
	while (force->n < PLAY_GAME_SIZE) {
		Board* b = &force->board[force->n];
		Move move;
		const char* next = parse_move(s, b, &move);
		// Stops when no text was consumed, except for a pass the position needs in a live game.
		// Such a pass is recorded without any text for it.
		if (next == s && !(move.x == PASS && !board_is_game_over(b))) break;
		force->move[force->n] = move;
		force->board[force->n + 1] = *b;
		board_play(&force->board[force->n + 1], &move);
		board_unique(&force->board[force->n + 1], &force->unique[force->n + 1]);
		++force->n;
		s = next;
	}
	// Warns only when nothing at all was read from non-blank text; a partial parse keeps the moves
	// before the bad one.
	if (s == start && text[std::strspn(text, " \t")] != '\0') report_warning("Unknown opening or illegal move: \"%s\"\n", text);
}

// One step along the forced line when the position is the line's next one.
static void force_follow(Play* play)
{
	PlayForce* force = &play->force;
	Board unique;
	board_unique(&play->board, &unique);
	// Comparing canonical images lets a symmetric transposition of the line count, and the index
	// advances by at most one.
	if (force->i < force->n && board_equal(&unique, &force->unique[force->i])) ++force->i;
}

void play_update(Play* play, const Move* move)
{
	force_follow(play);
	board_play(&play->board, move);
	play->game[play->i_game] = *move;
	// A new move drops any redo history beyond it.
	play->n_game = ++play->i_game;
	const long long now = real_clock();
	// The elapsed time is charged before `player` flips, so it goes to the side that just moved.
	play->time[play->player].spent += now - play->clock;
	play->clock = now;
	play->player = !play->player;
}

bool play_is_legal(const Play* play, const Move* move)
{
	// A pass is legal only when the side to move has no move.
	if (move->x == PASS) return board_must_pass(&play->board);
	if (move->x < 0 || move->x >= 64 || ((play->board.player | play->board.opponent) & x_to_bit[move->x])) return false;
	Move m;
	board_get_move(&play->board, move->x, &m);
	// The stored flipped mask must match a fresh computation, so a Move built on another board is
	// rejected. A zero mask means the square is no move.
	return m.flipped != 0 && m.flipped == move->flipped;
}

void play_get_move(const Play* play, int x, Move* move)
{
	const bool empty_square = x >= 0 && x < 64 && !((play->board.player | play->board.opponent) & x_to_bit[x]);
	if (empty_square) board_get_move(&play->board, x, move);
	else *move = {0, x, 0, 0, nullptr};
}

bool play_move_code(Play* play, int x)
{
	Move move;
	play_get_move(play, x, &move);
	if (!play_is_legal(play, &move)) return false;
	play_update(play, &move);
	return true;
}

bool play_user_move(Play* play, const char* text, bool whole)
{
	if (play->i_game >= PLAY_GAME_SIZE || board_is_game_over(&play->board)) return false;
	Move move;
	const char* next = parse_move(text, &play->board, &move);
	if (next == text || (whole && *next != '\0')) return false;
	play_update(play, &move);
	return true;
}

void play_undo(Play* play)
{
	if (play->i_game == 0) return;
	play_stop_pondering(play);
	// Taking the ponder lock waits for any background search still running, such as analysis,
	// which play_stop_pondering leaves alone.
	std::lock_guard<std::mutex> hold(play->ponder.lock);
	PlayForce* force = &play->force;
	Board unique;
	board_unique(&play->board, &unique);
	// If the line was followed to the current position, it steps back one with the undo.
	if (force->i > 0 && board_equal(&unique, &force->unique[force->i])) --force->i;
	const Move* move = &play->game[--play->i_game];
	// The mover, now `opponent`, loses the flipped discs and the placed square; a pass places
	// nothing. The other side gets its flipped discs back. n_game is kept, so redo can replay the
	// move.
	const u64 player = play->board.opponent ^ (move->flipped | (move->x < 64 ? x_to_bit[move->x] : 0));
	play->board.opponent = play->board.player ^ move->flipped;
	play->board.player = player;
	play->player = !play->player;
}

void play_redo(Play* play)
{
	// Redo replays the recorded move without a legality check or any clock charge.
	if (play->i_game >= play->n_game) return;
	play_stop_pondering(play);
	force_follow(play);
	board_play(&play->board, &play->game[play->i_game++]);
	play->player = !play->player;
}

void play_symmetry(Play* play, int s)
{
	play_stop_pondering(play);
	Board b;
	board_symmetry(&play->initial_board, s, &b);
	play->initial_board = b;
	board_symmetry(&play->board, s, &b);
	play->board = b;
	b = play->initial_board;
	for (int i = 0; i < play->n_game; ++i) {
		Move* move = &play->game[i];
		move->x = symmetry_square(move->x, s);
		// Each flipped mask is recomputed on the transformed board, since symmetry changes which
		// discs a move turns.
		move->flipped = move->x == PASS ? 0 : (board_get_move(&b, move->x, move), move->flipped);
		move->score = -127;
		board_play(&b, move);
	}
}

bool play_is_game_over(const Play* play)
{
	return board_is_game_over(&play->board);
}

int search_hash_move(Search* search, const Board* board)
{
	HashInfo info;
	const u64 code = position_hash(board);
	// The PV table is consulted before the main hash table.
	if (hash_lookup(&search->pv_table, board, code, &info) && info.move[0] != NOMOVE) return info.move[0];
	if (hash_lookup(&search->hash_table, board, code, &info) && info.move[0] != NOMOVE) return info.move[0];
	return NOMOVE;
}

bool play_load(Play* play, const char* path)
{
	char extension[5];
	const GameReader read = game_reader(game_file_extension(path, extension));
	if (read == nullptr) {
		std::snprintf(play->error_message, PLAY_ERROR_SIZE, "Unknown game format extension: %s\n", extension);
		return false;
	}
	FILE* f = std::fopen(path, "rb");
	if (f == nullptr) {
		std::snprintf(play->error_message, PLAY_ERROR_SIZE, "Cannot open file %s\n", path);
		return false;
	}
	Game game;
	const bool loaded = read(&game, f);
	std::fclose(f);
	// An unreadable game is replaced by game_init's record and still loaded.
	if (!loaded) game_init(&game);
	play_stop_pondering(play);
	play->initial_board = game.initial_board;
	// A side to move beyond WHITE falls back to BLACK.
	play->initial_player = game.player > WHITE ? static_cast<int>(BLACK) : game.player;
	play_new(play);
	for (int i = 0; i < 60 && game.move[i] != NOMOVE; ++i) {
		// Stored records hold no passes, since play_to_game drops them, so a needed pass is played
		// before each move.
		if (board_must_pass(&play->board) && !board_is_game_over(&play->board)) play_move_code(play, PASS);
		if (!play_move_code(play, game.move[i])) {
			char text[4];
			std::snprintf(play->error_message, PLAY_ERROR_SIZE, "Illegal move #%d: %s\n", i, move_to_string(game.move[i], play->player, text));
			// The moves before the illegal one stay played.
			return false;
		}
	}
	return true;
}

void play_to_game(const Play* play, Game* game)
{
	game_init(game);
	game->initial_board = play->initial_board;
	game->player = static_cast<std::uint8_t>(play->initial_player);
	// Passes are skipped, so n counts stored moves apart from i; moves up to n_game are included.
	for (int i = 0, n = 0; i < play->n_game; ++i)
		if (play->game[i].x != PASS) game_set_move(game, n++, play->game[i].x);
}
