// Cassio's "feed-hash": a line it already knows the score of, with its
// bounds, written into the transposition tables so that the searches that
// follow take it as their principal variation.
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/control/util.h"
#include "engine/protocols/cassio.h"
#include "engine/records/problem.h"
#include "engine/search/line.h"

#include <algorithm>
#include <vector>

namespace {

struct FedLine {
	Board board;
	int player;
	int lower = -SCORE_INF;
	int upper = SCORE_INF;
	int depth = 21;
	int precision = 73;
	std::vector<int> moves;
};

// The moves run together or apart, passes as "pa" or "ps"; they end at the
// first text that is not one.
void read_moves(const char* s, std::vector<int>* moves)
{
	for (s = parse_skip_spaces(s); *s && moves->size() < GAME_SIZE; s = parse_skip_spaces(s + 2)) {
		const int x = string_to_coordinate(s);
		if (x == NOMOVE || s[1] == '\0') break;
		moves->push_back(x);
	}
}

// The failure's name, or null when the whole line was read.
const char* read_line(const char* param, FedLine* line)
{
	const char* s = board_parse_text(param, &line->board, &line->player);
	if (s == nullptr) return "position";
	if (!cassio_read_bound(&s, &line->lower, false)) return "lower";
	if (!cassio_read_bound(&s, &line->upper, true)) return "upper";
	if (!cassio_read_int(&s, &line->depth)) return "depth";
	if (!cassio_read_int(&s, &line->precision)) return "precision";
	read_moves(s, &line->moves);
	return nullptr;
}

struct Feeder {
	Search* search;
	int selectivity;

	void inject(const Board* board, int depth, int lower, int upper, int move) const
	{
		const u64 code = position_hash(board);
		// The tables keep depths and scores in bytes.
		depth = std::clamp(depth, 0, 60);
		lower = std::clamp(lower, -SCORE_MAX, SCORE_MAX);
		upper = std::clamp(upper, -SCORE_MAX, SCORE_MAX);
		hash_inject(&search->hash_table, board, code, depth, selectivity, lower, upper, move);
		hash_inject(&search->pv_table, board, code, depth, selectivity, lower, upper, move);
	}

	// Every child but `except`, each at least `lower` for its own mover.
	void inject_children(const Board* board, int except, int depth, int lower) const
	{
		for (u64 moves = get_moves(board->player, board->opponent); moves; moves &= moves - 1) {
			const int x = first_bit(moves);
			if (x == except) continue;
			Board child = *board;
			Move move;
			board_get_move(board, x, &move);
			board_play(&child, &move);
			inject(&child, depth, lower, SCORE_MAX, NOMOVE);
		}
	}
};

// Plays a move of the line: false when it is not legal there.
bool play(Board* board, int x)
{
	if (x == PASS) {
		if (can_move(board->player, board->opponent)) return false;
		board_pass(board);
		return true;
	}
	if (!(get_moves(board->player, board->opponent) & x_to_bit[x])) return false;
	Move move;
	board_get_move(board, x, &move);
	board_play(board, &move);
	return true;
}

} // namespace

void cassio_feed_hash(CassioEngine* engine, const char* param)
{
	FedLine line;
	if (const char* failure = read_line(param, &line)) {
		cassio_send("Error: in feed-hash, Vexo cannot parse %s.", failure);
		return;
	}
	const Feeder feeder = {engine->search.get(),
	                       cassio_selectivity(line.precision, line.depth, board_count_empties(&line.board))};
	Board board = line.board;
	int depth = line.depth, lower = line.lower, upper = line.upper;
	for (size_t i = 0;; ++i) {
		int x = i < line.moves.size() ? line.moves[i] : NOMOVE;
		Board child = board;
		if (x != NOMOVE && !play(&child, x)) x = NOMOVE;
		feeder.inject(&board, depth, lower, upper, x);
		// No other move does better than the line for the side to move.
		if (upper <= SCORE_MAX - 1) feeder.inject_children(&board, x, depth - 1, -upper);
		if (x == NOMOVE) break;
		// Nor does any reply to the line's move for the opponent.
		// A pass is no ply of the search: it keeps the depth.
		const int child_depth = x == PASS ? depth : depth - 1;
		if (lower >= -SCORE_MAX + 1) feeder.inject_children(&child, NOMOVE, child_depth - 1, lower);
		board = child;
		depth = child_depth;
		const int t = lower;
		lower = -upper, upper = -t;
	}
}
