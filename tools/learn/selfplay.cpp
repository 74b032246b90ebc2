/*
 * Plays engine games against itself and stores them in WThor files, resuming from what a file
 * already holds. Game numbers are dealt to shards by stride, and each game's random opening moves
 * depend only on its number. Games are saved after every 50th game and after the last, and each
 * save rewrites the whole file through a temporary name. A new file also gets player and
 * tournament name files written beside it.
 */
#include "tools/learn/selfplay.h"

#include "engine/board/get_moves.h"
#include "engine/board/random.h"
#include "engine/records/wthor.h"
#include "engine/search/search.h"
#include "tools/learn/engine_setup.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

WThorHeader header(std::uint32_t n_games, std::uint16_t n_records, int depth)
{
	const std::time_t now = std::time(nullptr);
	std::tm t;
	localtime_r(&now, &t);
	// tm_year counts from 1900, so the century byte is tm_year / 100 + 19. The depth field
	// receives exact_empties from the callers.
	return {static_cast<std::uint8_t>(t.tm_year / 100 + 19), static_cast<std::uint8_t>(t.tm_year % 100),
	        static_cast<std::uint8_t>(t.tm_mon + 1), static_cast<std::uint8_t>(t.tm_mday), n_games, n_records,
	        static_cast<std::uint16_t>(t.tm_year + 1900), 8, 0, static_cast<std::uint8_t>(depth), 0};
}

// Written whole under a temporary name, then renamed: an interruption
// leaves the previous file. The name is the process's own, as the shards of
// one directory write its names files at the same moment.
bool write_file(const std::string& path, const WThorHeader& h, const void* records, size_t size, size_t n)
{
	const std::string tmp = path + ".tmp" + std::to_string(getpid());
	FILE* f = std::fopen(tmp.c_str(), "wb");
	if (f == nullptr) return false;
	const bool written = wthor_write_header(&h, f) && std::fwrite(records, size, n, f) == n;
	// The rename happens only after a successful write and close, so a failed save leaves the
	// previous file in place.
	return std::fclose(f) == 0 && written && std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool save_games(const std::string& path, const std::vector<WThorGame>& games, int depth)
{
	return write_file(path, header(static_cast<std::uint32_t>(games.size()), 0, depth), games.data(), sizeof(WThorGame), games.size());
}

// One player ("vexo") and one tournament ("self-play"), index 0 of both.
bool write_names(const std::string& path, int depth)
{
	const std::string dir = path.substr(0, path.rfind('/') + 1); // npos + 1 is 0: no directory
	// The fixed-width name records are zero-padded by their initialisation.
	char player[20] = "vexo", tournament[26] = "self-play";
	return write_file(dir + "WTHOR.JOU", header(0, 1, depth), player, sizeof player, 1) &&
	       write_file(dir + "WTHOR.TRN", header(0, 1, depth), tournament, sizeof tournament, 1);
}

WThorGame play(Search* search, long long number, const SelfPlayOptions& o)
{
	Random r;
	// The seed depends only on the game's number.
	random_seed(&r, 0x9E3779B97F4A7C15ULL * static_cast<u64>(number + 1));
	const int span = o.max_random_plies - o.min_random_plies + 1;
	// For example, min 2 and max 5 give a span of 4 and 2 to 5 random plies.
	const int random_plies = o.min_random_plies + static_cast<int>(random_get(&r) % static_cast<u64>(span));
	WThorGame g = {};
	Board b;
	board_init(&b);
	int player = BLACK;
	search_wipe_tables(search);
	// Passes are handled inside the loop, where the side to move is switched.
	for (int ply = 0; !board_is_game_over(&b); ++ply) {
		if (!can_move(b.player, b.opponent)) {
			board_pass(&b);
			player = !player;
		}
		int x;
		const int empties = board_count_empties(&b);
		if (ply < random_plies) {
			// Random plies choose uniformly among the legal moves.
			x = random_square(&r, get_moves(b.player, b.opponent));
		} else {
			search_set_board(search, &b, player);
			search_set_level(search, empties <= o.exact_empties ? 60 : o.level, empties);
			search->options.verbosity = 0;
			search_go(search);
			x = search->result->move;
		}
		Move m;
		board_get_move(&b, x, &m);
		board_play(&b, &m);
		player = !player;
		// The slot is 60 minus the empties before the move, so passes take no slot. The square is
		// coded as 11 + x % 8 + 10 * (x / 8); for example, x 19 gives 11 + 3 + 20 = 34.
		g.move[60 - empties] = static_cast<std::uint8_t>(11 + x % 8 + 10 * (x / 8));
	}
	// Black's discs, the empty squares going to the winner.
	const int mine = bit_count(b.player), theirs = bit_count(b.opponent), empties = 64 - mine - theirs;
	// player tracks whose turn it is, so it names the colour of b.player.
	const int black = player == BLACK ? mine : theirs, white = 64 - empties - black;
	// The empties go to the winner, or are split between both players in a draw. For example, 30
	// to 30 with 4 empty gives Black 32.
	const int score = black > white ? black + empties : black < white ? black : black + empties / 2;
	g.score = g.theoretical_score = static_cast<std::uint8_t>(score);
	return g;
}

} // namespace

bool selfplay(const std::string& path, const SelfPlayOptions& o, std::string* report)
{
	std::vector<WThorGame> games;
	WThorBase base;
	wthor_init(&base);
	// Opening the file only tests whether it exists. An existing file is loaded and resumed.
	if (FILE* f = std::fopen(path.c_str(), "rb")) {
		std::fclose(f);
		if (!wthor_load(&base, path.c_str())) return false;
		games.assign(base.game, base.game + base.n_games);
		wthor_free(&base);
	} else if (!write_names(path, o.exact_empties)) {
		return false;
	}
	std::vector<long long> numbers;
	// These are this shard's game numbers. For example, index 1 of 3 with 10 games gives 1, 4 and
	// 7.
	for (long long n = o.shard.index; n < o.games; n += o.shard.count) numbers.push_back(n);
	// A file from a run asked for more games keeps only those asked for now.
	if (games.size() > numbers.size()) {
		games.resize(numbers.size());
		if (!save_games(path, games, o.exact_empties)) return false;
	}
	const size_t earlier = games.size();
	learn_engine_setup(18);
	Search search;
	search_init(&search);
	const auto start = std::chrono::steady_clock::now();
	bool ok = true;
	// Play resumes at the first number the file does not hold yet, and stops after a failed save.
	for (size_t j = games.size(); ok && j < numbers.size(); ++j) {
		games.push_back(play(&search, numbers[j], o));
		// A save follows every 50th game of the shard and the last one.
		if (j % 50 == 49 || j + 1 == numbers.size()) {
			ok = save_games(path, games, o.exact_empties);
			const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			std::fprintf(stderr, "shard %d/%d: %zu/%zu games played (%.0f s)\r", o.shard.index, o.shard.count, j + 1, numbers.size(), s);
		}
	}
	search_release(&search);
	if (report)
		*report = std::to_string(numbers.size()) + " games at level " + std::to_string(o.level) + " in shard " + std::to_string(o.shard.index) +
		          "/" + std::to_string(o.shard.count) + " (" + std::to_string(earlier) + " played earlier)";
	return ok;
}
