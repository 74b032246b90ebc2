/*
 * Dispatches the base sub-commands. Each loads a collection by file extension, then copies,
 * deduplicates, exports positions, analyses, completes or compares it, and writes the result back
 * where the command changes the games. Deduplication screens games by hash in a bucket set and
 * compares them fully only when a hash repeats. Position export and comparison both replay the
 * stored moves from each game's starting board.
 */
#include "engine/records/base_commands.h"

#include "engine/board/position_code.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/records/base_analyze.h"
#include "engine/records/bucket_set.h"
#include "engine/records/game_base.h"
#include "engine/records/game_io.h"
#include "engine/records/wthor.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// Games whose hash, date, names and moves are all equal are the same game.
static bool same_game(const Game* a, const Game* b)
{
	// The date is compared up to, not including, its pad byte.
	return a->hash == b->hash && std::memcmp(&a->date, &b->date, offsetof(GameDate, pad)) == 0 &&
	       std::strcmp(a->name[0], b->name[0]) == 0 && std::strcmp(a->name[1], b->name[1]) == 0 &&
	       std::memcmp(a->move, b->move, sizeof a->move) == 0;
}

// Compacts in place: kept never exceeds i, so each game is read before its slot can be
// overwritten, and the first copy of a game is the one kept.
static void base_unique(GameBase* base)
{
	BucketSet<u64> seen; // game hashes: candidates for a full comparison
	bucketset_init(&seen, 16, "base", "base_unique", "base_unique");
	int kept = 0;
	for (int i = 0; i < base->n_games; ++i) {
		const Game* g = base->game + i;
		bool duplicate = false;
		// A hash new to the set proves the game new. A repeated hash, which different games can
		// share, triggers a linear scan of the kept games.
		if (!bucketset_add(&seen, &g->hash, g->hash))
			for (int k = 0; k < kept && !duplicate; ++k) duplicate = same_game(base->game + k, g);
		if (!duplicate) base->game[kept++] = *g;
	}
	base->n_games = kept;
	bucketset_free(&seen);
}

// The position of each game at n empty squares, as a board text or a FEN.
static void base_positions(const GameBase* base, int n, const char* out, bool fen)
{
	FILE* f = std::fopen(out, "w");
	if (f == nullptr) {
		report_warning("Cannot open file %s\n", out);
		return;
	}
	for (int i = 0; i < base->n_games; ++i) {
		const Game* g = base->game + i;
		Board b = g->initial_board;
		int ply = 0;
		for (; ply < 60 - n && g->move[ply] < 64 && board_apply_game_move(&b, g->move[ply]); ++ply) {
		}
		// Only games that reach 60 - n plies are written. With n = 24 a game needs 36 playable
		// stored moves, so one with 30 is skipped.
		if (ply != 60 - n) continue;
		// The side to move comes from the parity of n alone, e.g. 24 gives BLACK and 23 gives
		// WHITE.
		const int player = n % 2 == 0 ? BLACK : WHITE;
		char text[96];
		if (fen) game_fen_write(&b, player, text);
		else board_to_string(&b, player, text);
		std::fprintf(f, "%s\n", text);
	}
	std::fclose(f);
}

// Every position reached in the games, in canonical orientation; the number
// of those new to the set (and, with `other`, not in it either).
static long long collect_positions(const GameBase* base, BucketSet<Board>* set, const BucketSet<Board>* other, long long* outside)
{
	long long added = 0;
	for (int i = 0; i < base->n_games; ++i) {
		const Game* g = base->game + i;
		Board b = g->initial_board;
		for (int ply = 0; ply < 60 && g->move[ply] < 64 && board_apply_game_move(&b, g->move[ply]); ++ply) {
			Board u;
			board_unique(&b, &u);
			const u64 h = position_hash(&u);
			// Positions already in the set, from this game or an earlier one, are counted once.
			if (!bucketset_add(set, &u, h)) continue;
			++added;
			if (other && !bucketset_contains(other, &u, h)) ++*outside;
		}
	}
	return added;
}

static void base_compare(const char* file1, const char* file2)
{
	GameBase b1, b2;
	base_init(&b1);
	base_init(&b2);
	base_load(&b1, file1);
	base_load(&b2, file2);
	BucketSet<Board> s1, s2;
	bucketset_init(&s1, 20, "base", "base_compare", "base_compare");
	bucketset_init(&s2, 20, "base", "base_compare", "base_compare");
	long long c = 0;
	const long long a = collect_positions(&b1, &s1, nullptr, nullptr);
	const long long b = collect_positions(&b2, &s2, &s1, &c);
	// b - c of the second file's positions are also in the first, so these are the common ones: a
	// = 100, b = 80, c = 30 give 50 common positions and 50 original to the first file.
	std::printf("%s : %lld positions - %lld original positions\n", file1, a, a - (b - c));
	std::printf("%s : %lld positions - %lld original positions\n", file2, b, c);
	std::printf("%lld common positions\n", b - c);
	bucketset_free(&s1);
	bucketset_free(&s2);
	base_free(&b1);
	base_free(&b2);
}

void base_command(Search* search, const char* param)
{
	char command[32], a[FILENAME_MAX], b[FILENAME_MAX];
	const char* s = parse_word(param, command, 31);
	s = parse_word(s, a, FILENAME_MAX - 1);
	// rest points past the first file name, so the commands that take a count can read their
	// number from there.
	const char* rest = s;
	s = parse_word(s, b, FILENAME_MAX - 1);
	GameBase base;
	base_init(&base);
	if (std::strcmp(command, "convert") == 0) {
		base_load(&base, a);
		base_save(&base, b);
	} else if (std::strcmp(command, "unique") == 0) {
		base_load(&base, a);
		base_unique(&base);
		base_save(&base, b);
	} else if (std::strcmp(command, "problem") == 0 || std::strcmp(command, "tofen") == 0) {
		int n = 24;
		const char* after = parse_int(rest, &n);
		parse_word(after == rest ? rest : after, b, FILENAME_MAX - 1);
		base_load(&base, a);
		// n is clamped to 0..60, and the leading 't' of tofen selects FEN output.
		base_positions(&base, n < 0 ? 0 : n > 60 ? 60 : n, b, command[0] == 't');
	} else if (std::strcmp(command, "check") == 0 || std::strcmp(command, "correct") == 0) {
		int n = 24;
		parse_int(rest, &n);
		base_load(&base, a);
		// The second letter is 'o' only for correct, and only correct writes the games back.
		const bool correct = command[1] == 'o';
		base_analyze(&base, search, n < 0 ? 0 : n > 60 ? 60 : n, correct);
		if (correct) base_rewrite(&base, a);
	} else if (std::strcmp(command, "complete") == 0) {
		base_load(&base, a);
		base_complete(&base, search);
		base_rewrite(&base, a);
	} else if (std::strcmp(command, "compare") == 0) {
		base_compare(a, b);
	} else {
		report_warning("Unknown base command: \"%s %s\"\n", "base", param);
	}
	base_free(&base);
}

void wthor_vexoify(const char* path)
{
	WThorBase w;
	wthor_init(&w);
	if (wthor_load(&w, path)) {
		for (int i = 0; i < w.n_games; ++i) {
			// Every game of a successfully loaded file gets these fixed tournament and player
			// indices, and the file is saved in place.
			w.game[i].tournament = 157;
			w.game[i].black = w.game[i].white = 1368;
		}
		wthor_save(&w, path);
	}
	wthor_free(&w);
}
