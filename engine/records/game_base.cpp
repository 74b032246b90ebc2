/*
 * Loads and saves game collections chosen by file extension. WThor files are converted game by
 * game through the WThor base, and the other formats go through a reader or writer per extension.
 * Loading appends to a GameBase whose array doubles from 64 games. Saving first gathers the file's
 * existing games when appending, then rewrites the whole file through a SafeFile; a WThor save
 * reloads the file and keeps its player list.
 */
#include "engine/records/game_base.h"

#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/records/game_io.h"
#include "engine/records/safe_file.h"
#include "engine/records/wthor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Takes the last four characters lower-cased, so 'GAMES.WTB' gives '.wtb'; a path shorter than
// four characters gives an empty string, which no format matches.
const char* game_file_extension(const char* path, char extension[5])
{
	const size_t n = std::strlen(path);
	extension[0] = '\0';
	if (n >= 4) {
		for (int i = 0; i < 4; ++i) extension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[n - 4 + i])));
		extension[4] = '\0';
	}
	return extension;
}

void base_init(GameBase* base)
{
	base->game = nullptr;
	base->n_games = base->capacity = 0;
}

void base_free(GameBase* base)
{
	std::free(base->game);
	// Resetting the fields lets a freed base be reused or freed again.
	base_init(base);
}

bool base_append(GameBase* base, const Game* game)
{
	if (base->n_games == base->capacity) {
		// Capacity goes 64, 128, 256 and so on; on failure the base keeps its games and its
		// capacity.
		const int capacity = base->capacity ? 2 * base->capacity : 64;
		Game* grown = static_cast<Game*>(std::realloc(base->game, static_cast<size_t>(capacity) * sizeof(Game)));
		if (grown == nullptr) {
			ERROR("base", "cannot reallocate base game\n");
			return false;
		}
		base->game = grown;
		base->capacity = capacity;
	}
	base->game[base->n_games++] = *game;
	return true;
}

GameReader game_reader(const char* extension)
{
	static const struct {
		const char* extension;
		GameReader read;
	} readers[] = {{".txt", game_read_txt}, {".ggf", game_read_ggf}, {".sgf", game_read_sgf}, {".pgn", game_read_pgn}, {".edx", game_read_edx}};
	for (const auto& r : readers)
		if (std::strcmp(extension, r.extension) == 0) return r.read;
	return nullptr;
}

// The games of a WThor file, with their players' names and year.
static bool load_wthor(GameBase* base, const char* path)
{
	WThorBase w;
	wthor_init(&w);
	wthor_load(&w, path);
	int cut = 0;
	for (int i = 0; i < w.n_games; ++i) {
		Game game;
		const WThorGame& g = w.game[i];
		// A game whose conversion fails is still appended; cut only counts it for the warning.
		cut += !wthor_to_game(&g, &game);
		if (g.black < w.n_players) game_set_name(&game, BLACK, w.player[g.black]);
		if (g.white < w.n_players) game_set_name(&game, WHITE, w.player[g.white]);
		// Every game takes the year of the file header.
		game.date.year = static_cast<std::int16_t>(w.header.game_year);
		if (!base_append(base, &game)) break;
	}
	if (cut) report_warning("%d game%s of %s stop%s at an illegal move\n", cut, cut > 1 ? "s" : "", path, cut > 1 ? "" : "s");
	wthor_free(&w);
	return base->n_games > 0;
}

bool base_load(GameBase* base, const char* path)
{
	char extension[5];
	game_file_extension(path, extension);
	const bool wthor = std::strcmp(extension, ".wtb") == 0;
	const GameReader read = game_reader(extension);
	if (!wthor && read == nullptr) {
		report_warning("Unknown game format extension: %s\n", extension);
		return false;
	}
	if (options.info) std::fputs("loading games...", stderr);
	if (wthor) {
		load_wthor(base, path);
	} else {
		FILE* f = std::fopen(path, "rb");
		if (f == nullptr) {
			report_warning("Cannot open file %s\n", path);
			return false;
		}
		// Every complete game is kept, the last one of the file too.
		for (Game game; !std::feof(f) && !std::ferror(f);) {
			const long before = std::ftell(f);
			// A failed read is skipped and reading goes on; only a failed append stops loading.
			if (read(&game, f) && !base_append(base, &game)) break;
			if (std::ftell(f) == before) break; // a reader that cannot go on
		}
		std::fclose(f);
	}
	if (options.info) std::fprintf(stderr, "done (%d games loaded)\n", base->n_games);
	return base->n_games > 0;
}

// Collections write SGF on one line per game; a single saved game in lines.
static bool write_game(const Game* game, const char* extension, bool multiline, FILE* f)
{
	// The .eps and .svg drawings are written only for a single game (multiline), never for a
	// collection.
	if (std::strcmp(extension, ".txt") == 0) game_write_txt(game, f);
	else if (std::strcmp(extension, ".ggf") == 0) game_write_ggf(game, f);
	else if (std::strcmp(extension, ".sgf") == 0) game_write_sgf(game, f, multiline);
	else if (std::strcmp(extension, ".pgn") == 0) game_write_pgn(game, f);
	else if (std::strcmp(extension, ".edx") == 0) game_write_edx(game, f);
	else if (multiline && std::strcmp(extension, ".eps") == 0) game_write_eps(game, f);
	else if (multiline && std::strcmp(extension, ".svg") == 0) game_write_svg(game, f);
	else return false;
	return true;
}

// The games added to a WThor file (or replacing its games) and its players'
// list.
static bool save_wthor(const GameBase* base, const char* path, bool append)
{
	WThorBase w;
	wthor_init(&w);
	wthor_load(&w, path);
	// Only the game count is cleared, so the loaded player list stays for wthor_from_game.
	if (!append) w.n_games = 0;
	WThorGame* grown = static_cast<WThorGame*>(std::realloc(w.game, static_cast<size_t>(w.n_games + base->n_games) * sizeof(WThorGame)));
	// A null result counts as failure only when there are games to hold, since a request of size
	// zero may return null.
	if (grown == nullptr && w.n_games + base->n_games > 0) {
		report_warning("Cannot allocate wthor games\n");
	} else {
		w.game = grown;
		for (int i = 0; i < base->n_games; ++i) wthor_from_game(&w, base->game + i, w.game + w.n_games++);
	}
	const bool ok = wthor_save(&w, path);
	wthor_free(&w);
	return ok;
}

static bool write_all(const GameBase* base, const char* path, bool append)
{
	char extension[5];
	game_file_extension(path, extension);
	if (std::strcmp(extension, ".wtb") == 0) return save_wthor(base, path, append);
	// Only readable formats are written, because appending reloads the file with the same reader.
	if (game_reader(extension) == nullptr) {
		report_warning("Unknown game format extension: %s\n", extension);
		return false;
	}
	GameBase all;
	base_init(&all);
	// Probing the file first keeps a missing file from being reported by base_load when appending.
	FILE* existing = append ? std::fopen(path, "rb") : nullptr;
	if (existing) {
		std::fclose(existing);
		base_load(&all, path);
	}
	for (int i = 0; i < base->n_games; ++i) base_append(&all, base->game + i);
	SafeFile file;
	FILE* f = safe_file_open(&file, path);
	if (f == nullptr) {
		report_warning("Cannot open file %s\n", path);
		base_free(&all);
		return false;
	}
	// Writing stops after the first stream error.
	for (int i = 0; i < all.n_games && !std::ferror(f); ++i) write_game(all.game + i, extension, false, f);
	base_free(&all);
	return safe_file_close(&file, true);
}

bool base_save(const GameBase* base, const char* path)
{
	return write_all(base, path, true);
}

bool base_rewrite(const GameBase* base, const char* path)
{
	return write_all(base, path, false);
}

bool game_save(const Game* game, const char* path)
{
	char extension[5];
	game_file_extension(path, extension);
	SafeFile file;
	FILE* f = safe_file_open(&file, path);
	if (f == nullptr) {
		report_warning("Cannot open file %s\n", path);
		return false;
	}
	// An unknown format leaves whatever file was there as it was.
	const bool written = write_game(game, extension, true, f);
	if (!written) report_warning("Unknown game format extension: %s\n", extension);
	return safe_file_close(&file, written);
}
