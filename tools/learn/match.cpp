/*
 * Builds start positions for engine matches and plays the matches. Openings come from random move
 * sequences de-duplicated by canonical board, from an exhaustive walk of every line in a ply
 * range, or from a file of move lines; match_openings mixes the first two. engine_match loads two
 * players, then plays two games from each start with the first mover swapped. Before each search
 * it installs the moving engine's weight table and probcut model into the globals, and it restores
 * the caller's ones at the end. Results are counted from the first player's side.
 */
#include "tools/learn/match.h"

#include "engine/board/get_moves.h"
#include "engine/board/random.h"
#include "engine/book/book_file.h"
#include "engine/book/book_play.h"
#include "engine/eval/eval.h"
#include "engine/search/search.h"
#include "tools/learn/engine_setup.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

namespace {

// `plies` random moves from the start; false where a side had to pass,
// as an opening never does.
bool random_opening(Random* r, int plies, Board* b, std::string* line)
{
	board_init(b);
	line->clear();
	for (int i = 0; i < plies; ++i) {
		const u64 moves = get_moves(b->player, b->opponent);
		// A pass rejects the whole draw; distinct_random_openings counts it as a miss and draws
		// again.
		if (moves == 0) return false;
		Move m;
		board_get_move(b, random_square(r, moves), &m);
		board_play(b, &m);
		// all_openings trims one move with resize(size() - 2), so it relies on each move's text
		// being two characters long.
		char text[4];
		*line += move_to_string(m.x, BLACK, text);
	}
	return true;
}

// Random openings, distinct up to symmetry, that `keep` accepts; fewer
// than `n` when that many draws in a row bring nothing new (so few moves
// have fewer distinct openings than asked for).
template <typename Keep>
void distinct_random_openings(int n, int plies, Keep keep)
{
	constexpr int GIVE_UP = 100000;
	Random r;
	// A fixed seed means the same n and plies always yield the same openings in the same order.
	random_seed(&r, 2026);
	// The key is the canonical board from board_unique, so a position and its rotations or
	// reflections count once.
	std::set<std::pair<u64, u64>> seen;
	Board b, u;
	std::string line;
	// misses counts consecutive draws that were illegal or already seen. GIVE_UP ends the loop
	// once the space of openings is exhausted, for example when 1000 openings of 2 plies are asked
	// for.
	for (int found = 0, misses = 0; found < n && misses < GIVE_UP; ++misses) {
		if (!random_opening(&r, plies, &b, &line)) continue;
		board_unique(&b, &u);
		if (!seen.insert({u.player, u.opponent}).second) continue;
		// The value is -1 so that the loop's ++misses brings the streak back to 0 after any new
		// position, even one that keep rejects.
		misses = -1;
		// A rejected position stays in seen, so it is never offered to keep again.
		if (keep(b, line)) ++found;
	}
}

} // namespace

std::vector<Board> match_random_openings(int n, int plies)
{
	std::vector<Board> out;
	// Every distinct opening is accepted, and its move text is ignored.
	distinct_random_openings(n, plies, [&](const Board& b, const std::string&) {
		out.push_back(b);
		return true;
	});
	return out;
}

std::vector<std::string> match_balanced_lines(int n, int plies, int depth, int discs)
{
	std::vector<std::string> out;
	// One Search serves every candidate, and it is released once the loop ends.
	Search search;
	search_init(&search);
	distinct_random_openings(n, plies, [&](const Board& b, const std::string& line) {
		// The score is for the side to move. With discs 2, a score of -3 drops the opening and +2
		// keeps it.
		if (std::abs(learn_depth_score(&search, b, depth)) > discs) return false;
		out.push_back(line);
		// The \r rewrites the progress line in place, and the newline after the loop ends it.
		std::fprintf(stderr, "\rbalanced: %zu of %d openings", out.size(), n);
		return true;
	});
	std::fputc('\n', stderr);
	search_release(&search);
	return out;
}

bool match_read_starts(const char* path, std::vector<Board>* starts)
{
	std::ifstream f(path);
	if (!f) {
		std::fprintf(stderr, "vexo-learn: cannot read %s\n", path);
		return false;
	}
	std::string line;
	// n counts every file line, blank ones included, so messages give the line's real position.
	for (int n = 1; std::getline(f, line); ++n) {
		while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
		// Trailing whitespace, including the \r of CRLF files, has been stripped, so
		// whitespace-only lines are skipped here.
		if (line.empty()) continue;
		Board b;
		board_init(&b);
		const char* s = line.c_str();
		while (*s != '\0') {
			Move m;
			const char* next = parse_move(s, &b, &m);
			// If parse_move returns its input, nothing was parsed. A pass is refused as well.
			if (next == s || m.x == PASS) {
				std::fprintf(stderr, "vexo-learn: %s:%d: not a line of legal moves\n", path, n);
				return false;
			}
			board_play(&b, &m);
			s = next;
		}
		starts->push_back(b);
	}
	if (starts->empty()) std::fprintf(stderr, "vexo-learn: %s holds no opening\n", path);
	// starts is appended to and never cleared, so entries it already held also make the result
	// true.
	return !starts->empty();
}

namespace {

struct Opening {
	Board board;
	std::string moves;
};

// Depth-first walk over every legal line up to max_plies. line is shared: each child appends its
// move and removes it afterwards, so line always spells the moves from the start to b. A position
// that differs only in symmetry is kept once, with the first line that reached it in move-bit
// order.
void all_openings(const Board& b, std::string& line, int ply, int min_plies, int max_plies, std::set<std::pair<u64, u64>>& seen,
                  std::vector<Opening>& out)
{
	Board u;
	board_unique(&b, &u);
	// The de-duplication key is canonical, but the stored board and line are those of the first
	// line reached. Different plies have different disc counts, so a repeat can only occur at the
	// same ply.
	if (ply >= min_plies && seen.insert({u.player, u.opponent}).second) out.push_back({b, line});
	if (ply == max_plies) return;
	// A position with no legal move yields no children, so lines that need a pass are never
	// produced.
	for (u64 moves = get_moves(b.player, b.opponent); moves; moves &= moves - 1) {
		Move m;
		Board next = b;
		board_get_move(&b, first_bit(moves), &m);
		board_play(&next, &m);
		char text[4];
		line += move_to_string(m.x, BLACK, text);
		all_openings(next, line, ply + 1, min_plies, max_plies, seen, out);
		// Removes the two characters appended above.
		line.resize(line.size() - 2);
	}
}

std::vector<Opening> every_opening(int min_plies, int max_plies)
{
	Board start;
	board_init(&start);
	std::set<std::pair<u64, u64>> seen;
	std::vector<Opening> out;
	std::string line;
	all_openings(start, line, 0, min_plies, max_plies, seen, out);
	return out;
}

// One player's loaded state: its own Search, weight table, probcut model and optional book, plus
// the seconds it spent searching.
struct Engine {
	Search search;
	EvalWeightTable* table;
	ProbcutModel probcut;
	int opening_level, opening_empties;
	double seconds;
	Book book;
	bool has_book;
};

// The final disc difference for the side to move at `start`, the first
// engine playing that side.
int play_game(Board board, Engine* engine[2], int level, long long move_time, int* book_moves)
{
	int side = 0; // index of the engine to move; 0 moves first
	while (!board_is_game_over(&board)) {
		if (!can_move(board.player, board.opponent)) {
			board_pass(&board);
			// side flips on a pass so that it keeps naming the engine whose turn it is.
			side = !side;
			continue;
		}
		Engine* e = engine[side];
		Move m = {0, NOMOVE, 0, 0, nullptr};
		// When there is no book, or the book offers NOMOVE, the engine searches instead.
		if (e->has_book) m = book_choose_move(&e->book, &board, 0);
		if (m.x != NOMOVE) {
			++*book_moves;
		} else {
			Search* s = &e->search;
			// The weight table and probcut model are globals, so every searched move installs the
			// mover's own before search_go.
			eval_weight_table = e->table;
			probcut_model = e->probcut;
			search_set_board(s, &board, side == 0 ? BLACK : WHITE);
			// Beyond opening_empties empty squares, the engine's opening_level replaces the match
			// level. With the default of 60 this never applies, because a board has at most 60
			// empties.
			search_set_level(s, s->n_empties > e->opening_empties ? e->opening_level : level, s->n_empties);
			if (move_time > 0) s->options.time = move_time, s->options.time_per_move = true;
			s->options.verbosity = 0;
			const auto t = std::chrono::steady_clock::now();
			search_go(s);
			// Only search time is counted, so book moves cost nothing.
			e->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
			board_get_move(&board, s->result->move, &m);
		}
		board_play(&board, &m);
		side = !side;
	}
	const int diff = bit_count(board.player) - bit_count(board.opponent);
	// board.player belongs to the engine named by side, so the difference is negated for engine 1.
	// For example, 40 to 24 with side 1 to move gives -16 for engine 0.
	return side == 0 ? diff : -diff;
}

bool engine_open(Engine* e, const MatchPlayer& player)
{
	std::uint32_t version[3];
	// The table starts null, and engine_close releases the search only when the table is set.
	e->table = nullptr;
	e->probcut = player.probcut;
	e->opening_level = player.opening_level, e->opening_empties = player.opening_empties;
	e->seconds = 0.0;
	if (eval_load(player.eval.c_str(), &e->table, version) != EVAL_LOADED) return false;
	search_init(&e->search);
	// The book searches with the engine's own Search.
	e->book.search = &e->search;
	e->has_book = !player.book.empty();
	if (e->has_book && book_load(&e->book, player.book.c_str()) != BOOK_LOADED) return false;
	return true;
}

void engine_close(Engine* e)
{
	if (e->table) search_release(&e->search);
	book_clear(&e->book);
	std::free(e->table);
}

} // namespace

std::vector<Board> match_all_openings(int min_plies, int max_plies)
{
	std::vector<Board> out;
	for (const Opening& o : every_opening(min_plies, max_plies)) out.push_back(o.board);
	return out;
}

std::vector<std::string> match_opening_lines(int min_plies, int max_plies)
{
	std::vector<std::string> out;
	for (const Opening& o : every_opening(min_plies, max_plies)) out.push_back(o.moves);
	return out;
}

std::vector<Board> match_openings(int n, int min_plies, int max_plies)
{
	// Equal bounds use random openings instead of enumeration.
	if (min_plies == max_plies) return match_random_openings(n, min_plies);
	std::vector<Board> out = match_all_openings(min_plies, max_plies);
	// A longer opening has more discs, so it repeats none of the range.
	if (static_cast<int>(out.size()) < n)
		for (const Board& b : match_random_openings(n - static_cast<int>(out.size()), max_plies + 1)) out.push_back(b);
	return out;
}

bool engine_match(const MatchPlayer& a, const MatchPlayer& b, int level, long long move_time, const std::vector<Board>& starts,
                  MatchResult* result)
{
	// These are saved because play_game overwrites both globals; they are put back before
	// returning.
	EvalWeightTable* saved = eval_weight_table;
	const ProbcutModel saved_probcut = probcut_model;
	learn_engine_setup(18);
	Engine engines[2] = {};
	// b is opened only if a opened. engines starts zeroed, so both can still be closed below.
	const bool opened = engine_open(&engines[0], a) && engine_open(&engines[1], b);
	*result = {0, 0, 0, 0, {0.0, 0.0}};
	// If a load failed, the loop runs over an empty list and goes straight to cleanup, and the
	// function returns false.
	for (const Board& start : opened ? starts : std::vector<Board>()) {
		for (int first = 0; first < 2; ++first) {
			// `first` says which engine moves first from the opening.
			Engine* order[2] = {&engines[first], &engines[!first]};
			// Both tables are wiped before every game so that neither game of a pair draws on the
			// other's search.
			search_wipe_tables(&engines[0].search);
			search_wipe_tables(&engines[1].search);
			// The result is negated when b moved first, so diff is always taken from a's side.
			const int diff = play_game(start, order, level, move_time, &result->book_moves) * (first == 0 ? 1 : -1);
			diff > 0 ? ++result->wins : diff < 0 ? ++result->losses : ++result->draws;
		}
		std::fprintf(stderr, "%d games: %+d -%d =%d (%.1f %%)\r", result->games(), result->wins, result->losses, result->draws,
		             100.0 * result->points() / result->games());
	}
	std::fputc('\n', stderr);
	result->seconds[0] = engines[0].seconds, result->seconds[1] = engines[1].seconds;
	engine_close(&engines[0]);
	engine_close(&engines[1]);
	eval_weight_table = saved;
	probcut_model = saved_probcut;
	return opened;
}
