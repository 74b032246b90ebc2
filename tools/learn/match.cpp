#include "tools/learn/match.h"

#include "engine/board/get_moves.h"
#include "engine/board/random.h"
#include "engine/eval/eval.h"
#include "engine/search/search.h"
#include "tools/learn/engine_setup.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

// Distinct openings (up to symmetry) of random moves from the start.
std::vector<Board> openings(int n, int plies)
{
	Random r;
	random_seed(&r, 2026);
	std::vector<Board> out;
	std::set<std::pair<u64, u64>> seen;
	while (static_cast<int>(out.size()) < n) {
		Board b;
		board_init(&b);
		for (int i = 0; i < plies; ++i) {
			const u64 moves = get_moves(b.player, b.opponent);
			Move m;
			board_get_move(&b, random_square(&r, moves), &m);
			board_play(&b, &m);
		}
		Board u;
		board_unique(&b, &u);
		if (seen.insert({u.player, u.opponent}).second) out.push_back(b);
	}
	return out;
}

// The final disc difference for the side to move at `start` (black after
// an even number of plies), the first table playing that side.
int play_game(Board board, Search* searcher[2], EvalWeightTable* table[2], int level)
{
	int side = 0; // index of the engine to move; 0 moves first
	while (!board_is_game_over(&board)) {
		if (!can_move(board.player, board.opponent)) {
			board_pass(&board);
			side = !side;
			continue;
		}
		Search* s = searcher[side];
		eval_weight_table = table[side];
		search_set_board(s, &board, side == 0 ? BLACK : WHITE);
		search_set_level(s, level, s->n_empties);
		s->options.verbosity = 0;
		search_go(s);
		Move m;
		board_get_move(&board, s->result->move, &m);
		board_play(&board, &m);
		side = !side;
	}
	const int diff = bit_count(board.player) - bit_count(board.opponent);
	return side == 0 ? diff : -diff;
}

} // namespace

bool eval_match(const std::string& eval_a, const std::string& eval_b, int level, int n_openings, int plies, MatchResult* result)
{
	EvalWeightTable* table[2] = {nullptr, nullptr};
	std::uint32_t version[3];
	if (eval_load(eval_a.c_str(), &table[0], version) != EVAL_LOADED || eval_load(eval_b.c_str(), &table[1], version) != EVAL_LOADED) {
		std::free(table[0]);
		return false;
	}
	EvalWeightTable* saved = eval_weight_table;
	learn_engine_setup(18);
	Search a, b;
	search_init(&a);
	search_init(&b);
	*result = {0, 0, 0};
	for (const Board& start : openings(n_openings, plies)) {
		for (int first = 0; first < 2; ++first) {
			// `first` says which engine moves first from the opening.
			Search* searcher[2] = {first == 0 ? &a : &b, first == 0 ? &b : &a};
			EvalWeightTable* t[2] = {table[first], table[!first]};
			search_wipe_tables(&a);
			search_wipe_tables(&b);
			const int diff = play_game(start, searcher, t, level) * (first == 0 ? 1 : -1);
			diff > 0 ? ++result->wins : diff < 0 ? ++result->losses : ++result->draws;
		}
		std::fprintf(stderr, "%d games: %+d -%d =%d (%.1f %%)\r", result->games(), result->wins, result->losses, result->draws,
		             100.0 * result->points() / result->games());
	}
	std::fputc('\n', stderr);
	search_release(&a);
	search_release(&b);
	eval_weight_table = saved;
	std::free(table[0]);
	std::free(table[1]);
	return true;
}
