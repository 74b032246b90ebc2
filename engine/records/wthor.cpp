/*
 * Reads and writes WThor databases: a game file plus the WTHOR.JOU player names and WTHOR.TRN
 * tournament names in the same directory, each starting with the same 16-byte header. Header
 * fields go through little-endian helpers one at a time; name and game records are block-read and
 * block-written. A WThorBase holds malloc'd arrays, so wthor_init must run before wthor_load,
 * which frees earlier contents, and wthor_free releases them. The replay and conversion functions
 * translate the 11..88 move codes to squares 0..63 and back, and wthor_from_game grows the player
 * list as new names appear.
 */
#include "engine/records/wthor.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"
#include "engine/control/report.h"
#include "engine/records/safe_file.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

// Little-endian fields one at a time, so that the layout does not depend on
// the compiler's.
template <typename T>
static bool field_read(T* value, FILE* f)
{
	unsigned char bytes[sizeof(T)];
	if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) return false;
	std::uint64_t v = 0;
	// Bytes are folded from the last one, so the first byte ends lowest: {0x34, 0x12} gives
	// 0x1234.
	for (size_t i = sizeof bytes; i-- > 0;) v = v << 8 | bytes[i];
	*value = static_cast<T>(v);
	return true;
}

template <typename T>
static bool field_write(T value, FILE* f)
{
	unsigned char bytes[sizeof(T)];
	// The inverse of field_read: byte i takes bits 8i to 8i+7 of the value.
	for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
	return std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
}

bool wthor_read_header(WThorHeader* h, FILE* f)
{
	// Each "r == k &&" skips the remaining fields after the first failure, so r ends as the number
	// of fields read and the warning shows where reading stopped.
	int r = 0;
	r += field_read(&h->century, f);
	r += r == 1 && field_read(&h->year, f);
	r += r == 2 && field_read(&h->month, f);
	r += r == 3 && field_read(&h->day, f);
	r += r == 4 && field_read(&h->n_games, f);
	r += r == 5 && field_read(&h->n_records, f);
	r += r == 6 && field_read(&h->game_year, f);
	r += r == 7 && field_read(&h->board_size, f);
	r += r == 8 && field_read(&h->game_type, f);
	r += r == 9 && field_read(&h->depth, f);
	r += r == 10 && field_read(&h->reserved, f);
	if (r != 11) report_warning("Cannot read wthor header (r = %d)\n", r);
	return r == 11;
}

bool wthor_write_header(const WThorHeader* h, FILE* f)
{
	int r = 0;
	r += field_write(h->century, f);
	r += r == 1 && field_write(h->year, f);
	r += r == 2 && field_write(h->month, f);
	r += r == 3 && field_write(h->day, f);
	r += r == 4 && field_write(h->n_games, f);
	r += r == 5 && field_write(h->n_records, f);
	r += r == 6 && field_write(h->game_year, f);
	r += r == 7 && field_write(h->board_size, f);
	r += r == 8 && field_write(h->game_type, f);
	r += r == 9 && field_write(h->depth, f);
	r += r == 10 && field_write(h->reserved, f);
	if (r != 11) report_warning("Cannot write wthor header (r = %d)\n", r);
	return r == 11;
}

void wthor_init(WThorBase* base)
{
	// Null pointers and zero counts make a fresh base safe to pass to wthor_free, since free on
	// null does nothing.
	std::memset(base, 0, sizeof *base);
}

void wthor_free(WThorBase* base)
{
	std::free(base->game);
	std::free(base->player);
	std::free(base->tournament);
	// Zeroed again so the base can be reloaded or freed twice without touching released memory.
	wthor_init(base);
}

static std::string directory_of(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	// The trailing slash is kept so a file name can be appended directly; a path with no slash
	// gives an empty prefix, the working directory.
	return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// Bytes left after the current position: an announced count larger than
// the file can hold is a short file, not a reason to allocate gigabytes.
static long bytes_left(FILE* f)
{
	struct stat st;
	// On failure nothing counts as left, so any announced count is cut to zero.
	if (fstat(fileno(f), &st) != 0) return 0;
	return static_cast<long>(st.st_size) - std::ftell(f);
}

// Reads a names file; its records are `size` bytes, forced to end in NUL.
template <size_t Size>
static bool names_read(const std::string& path, char (**names)[Size], int* n, const char* alloc_warning, const char* short_warning)
{
	FILE* f = std::fopen(path.c_str(), "rb");
	if (f == nullptr) return false;
	WThorHeader h;
	if (wthor_read_header(&h, f)) {
		const int announced = h.n_records;
		// At least one record is allocated so a zero count still gets a pointer calloc need not
		// return null for.
		auto* table = static_cast<char(*)[Size]>(std::calloc(announced ? announced : 1, Size));
		if (table == nullptr) {
			report_warning("%s", alloc_warning);
		} else {
			const int got = static_cast<int>(std::fread(table, Size, static_cast<size_t>(announced), f));
			if (got != announced) {
				report_warning(short_warning, path.c_str(), got, announced);
				std::free(table);
			} else {
				// Forcing the last byte to NUL keeps every name a C string even when the file
				// fills all Size bytes.
				for (int i = 0; i < got; ++i) table[i][Size - 1] = '\0';
				*names = table;
				*n = got;
			}
		}
	}
	std::fclose(f);
	// True once the file opened, even if its header or records failed; the names then stay as they
	// were, null with count 0 after wthor_free.
	return true;
}

bool wthor_load(WThorBase* base, const char* path)
{
	// Frees earlier contents, which also sets every count to zero before the names and games are
	// read.
	wthor_free(base);
	const std::string dir = directory_of(path);
	const std::string trn = dir + "WTHOR.TRN", jou = dir + "WTHOR.JOU";
	if (!names_read(trn, &base->tournament, &base->n_tournaments, "Cannot allocate Wthor tournaments' array\n",
	                "Error while reading %s %d/%d\n"))
		report_warning("Cannot open Wthor tournaments' file %s\n", trn.c_str());
	if (!names_read(jou, &base->player, &base->n_players, "Cannot allocate Wthor players' array\n",
	                "Error while reading Wthor players' file %s %d/%d\n")) {
		report_warning("Cannot open Wthor players' file %s\n", jou.c_str());
		report_warning("Creating a new %s file\n\n", jou.c_str());
		// A one-name list, so player number 0 prints as "?".
		base->player = static_cast<char(*)[20]>(std::calloc(1, 20));
		if (base->player) {
			std::strcpy(base->player[0], "?");
			base->n_players = 1;
		}
	}

	FILE* f = std::fopen(path, "rb");
	if (f == nullptr) {
		report_warning("Cannot open file %s\n", path);
		return false;
	}
	bool ok = wthor_read_header(&base->header, f);
	// Older writers put 0 in the board-size byte for the 8 x 8 board.
	if (ok && base->header.board_size == 0) base->header.board_size = 8;
	ok = ok && base->header.board_size == 8;
	if (ok) {
		// A file cut short keeps the games it holds whole: a failure is
		// still reported, but what can be read is not lost.
		unsigned long announced = base->header.n_games;
		// E.g. 1000 bytes left hold 14 whole 68-byte games; with 20 announced, 14 are read, kept
		// in n_games, and false is still returned.
		const unsigned long held = static_cast<unsigned long>(bytes_left(f)) / sizeof(WThorGame);
		if (announced > held) {
			report_warning("Error while reading %s: %lu of the %lu games announced are there\n", path, held, announced);
			announced = held;
			ok = false;
		}
		if ((base->game = static_cast<WThorGame*>(std::malloc((announced ? announced : 1) * sizeof(WThorGame)))) == nullptr) {
			report_warning("Cannot allocate whor games\n");
			ok = false;
		} else if (std::fread(base->game, sizeof(WThorGame), announced, f) != announced) {
			report_warning("Error while reading %s\n", path);
			ok = false;
		} else {
			base->n_games = static_cast<int>(announced);
		}
	}
	std::fclose(f);
	return ok;
}

static WThorHeader fresh_header(std::uint32_t n_games, std::uint16_t n_records)
{
	const std::time_t now = std::time(nullptr);
	std::tm t;
	// localtime_r is the POSIX form that fills the caller's tm instead of shared storage.
	localtime_r(&now, &t);
	WThorHeader h;
	// tm_year counts from 1900, so tm_year 124 gives century 20 and year 24.
	h.century = static_cast<std::uint8_t>(t.tm_year / 100 + 19);
	h.year = static_cast<std::uint8_t>(t.tm_year % 100);
	h.month = static_cast<std::uint8_t>(t.tm_mon + 1);
	h.day = static_cast<std::uint8_t>(t.tm_mday);
	h.n_games = n_games;
	h.n_records = n_records;
	h.game_year = static_cast<std::uint16_t>(t.tm_year + 1900);
	h.board_size = 8;
	h.game_type = 0;
	h.depth = 1;
	h.reserved = 0;
	return h;
}

bool wthor_save(WThorBase* base, const char* path)
{
	// The players file is written first; its failure only warns and sets n_players to 0, and the
	// games file is written anyway.
	const std::string jou = directory_of(path) + "WTHOR.JOU";
	SafeFile file;
	FILE* f = safe_file_open(&file, jou.c_str());
	if (f == nullptr) {
		report_warning("Cannot open Wthor players' file %s\n", jou.c_str());
	} else {
		// A players file holds no games, and n_records is the number of names, which names_read
		// later reads back as its record count.
		const WThorHeader h = fresh_header(0, static_cast<std::uint16_t>(base->n_players));
		const bool written = wthor_write_header(&h, f) &&
		                     std::fwrite(base->player, 20, static_cast<size_t>(base->n_players), f) == static_cast<size_t>(base->n_players);
		if (!safe_file_close(&file, written)) {
			report_warning("Error while writing %s\n", jou.c_str());
			base->n_players = 0;
		}
	}

	f = safe_file_open(&file, path);
	if (f == nullptr) {
		report_warning("Cannot open file %s\n", path);
		return false;
	}
	const WThorHeader h = fresh_header(static_cast<std::uint32_t>(base->n_games), 0);
	const bool written = wthor_write_header(&h, f) &&
	                     std::fwrite(base->game, sizeof(WThorGame), static_cast<size_t>(base->n_games), f) == static_cast<size_t>(base->n_games);
	const bool ok = safe_file_close(&file, written);
	if (!ok) report_warning("Error while writing %s\n", path);
	return ok;
}

int wthor_replay(const WThorGame* game, int empties, Board* board, int* player)
{
	board_init(board);
	*player = BLACK;
	int n = 0;
	// At most 60 - empties moves are played, e.g. 40 for 20 empties, and a zero code ends the game
	// earlier.
	for (; n < 60 - empties && game->move[n]; ++n) {
		const int code = game->move[n];
		// Codes beyond 11..88, or with a last digit of 0 or 9, become NOMOVE and are reported as
		// illegal; wthor_square maps 11 to 0, 34 to 19 and 88 to 63.
		const int x = code >= 11 && code <= 88 && code % 10 >= 1 && code % 10 <= 8 ? wthor_square(code) : NOMOVE;
		// WThor records no passes, so one is played whenever the side to move has no move, and the
		// colour changes with it.
		if (!can_move(board->player, board->opponent)) {
			board_pass(board);
			*player = !*player;
		}
		if (x == NOMOVE || !board_apply_game_move(board, x)) {
			char text[3];
			report_warning("Illegal move %s\n", move_to_string(x, WHITE, text));
			// Stopping here leaves fewer moves played than asked, which callers can see in the
			// returned count or the board's empties.
			break;
		}
		*player = !*player;
	}
	return n;
}

bool wthor_to_game(const WThorGame* wthor, Game* game)
{
	game_init(game);
	// A separate board checks legality so only legal moves reach the game.
	Board b = game->initial_board;
	for (int ply = 0; ply < 60 && wthor->move[ply]; ++ply) {
		const int code = wthor->move[ply];
		// On failure the game keeps the moves set before the bad one.
		if (code < 11 || code > 88 || code % 10 < 1 || code % 10 > 8) return false;
		const int x = wthor_square(code);
		if (!board_apply_game_move(&b, x)) return false;
		game_set_move(game, ply, x);
	}
	return true;
}

int wthor_player_index(WThorBase* base, const char* name)
{
	// An existing name keeps its number; only a new one is appended.
	for (int i = 0; i < base->n_players; ++i)
		if (std::strcmp(base->player[i], name) == 0) return i;
	auto* grown = static_cast<char(*)[20]>(std::realloc(base->player, static_cast<size_t>(base->n_players + 1) * 20));
	if (grown == nullptr) {
		report_warning("Cannot allocate Wthor players' array\n");
		// On allocation failure the new name is not stored and number 0 stands in.
		return 0;
	}
	base->player = grown;
	// Names are cut to 19 characters plus the NUL of the 20-byte record.
	std::strncpy(base->player[base->n_players], name, 19);
	base->player[base->n_players][19] = '\0';
	return base->n_players++;
}

void wthor_from_game(WThorBase* base, const Game* game, WThorGame* wthor)
{
	std::memset(wthor, 0, sizeof *wthor);
	// Square s becomes 10 x row + column + 11, e.g. 19 gives 34; the first move at or beyond 64
	// ends the list, and the memset leaves zeros after it.
	for (int i = 0; i < 60 && game->move[i] < 64; ++i) wthor->move[i] = static_cast<std::uint8_t>(10 * (game->move[i] / 8) + game->move[i] % 8 + 11);
	// A disc difference becomes a disc count, e.g. +16 gives 40, and both score fields get the
	// same value.
	wthor->score = wthor->theoretical_score = static_cast<std::uint8_t>(game_score(game) / 2 + 32);
	wthor->black = static_cast<std::uint16_t>(wthor_player_index(base, game->name[0]));
	wthor->white = static_cast<std::uint16_t>(wthor_player_index(base, game->name[1]));
}

// Names by number; numbers beyond the lists (later games may name players
// an older list lacks) read as "?".
static const char* name_of(char (*names)[20], int n, int i)
{
	return i < n ? names[i] : "?";
}

void wthor_print_game(const WThorBase* base, int index, FILE* f)
{
	const WThorGame& g = base->game[index];
	// Tournament numbers beyond the list print as "?", as name_of does for players.
	const char* tournament = g.tournament < base->n_tournaments ? base->tournament[g.tournament] : "?";
	std::fprintf(f, "Game #%d: %s: %4d - %s vs. %s: ", index, tournament, base->header.game_year,
	             name_of(base->player, base->n_players, g.black), name_of(base->player, base->n_players, g.white));
	Game game;
	// The result is ignored: a game with an illegal move prints up to that move.
	wthor_to_game(&g, &game);
	game_write_txt(&game, f);
	// Both scores print as stored disc counts, not as differences.
	std::fprintf(f, "Theoric score %d empties : %+02d, ", base->header.depth, g.theoretical_score);
	std::fprintf(f, "Score final : %+02d (as black disc count.)\n", g.score);
}
