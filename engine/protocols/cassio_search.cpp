// Cassio's search requests: the set-up of the window, depth and precision,
// the answers the tables already hold, the recent positions and the
// information lines.
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/options.h"
#include "engine/protocols/cassio.h"
#include "engine/search/move_order.h"
#include "engine/search/root.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// The observer is called by the search, which knows nothing of the
// request: its position's text and the last line sent live here.
struct InformationLines {
	// Guards prefix, last and sent: the search's observer reads them while the main loop resets
	// them for each request.
	std::mutex lock;
	std::string prefix;
	std::string last; // from the move onwards
	// Cleared by cassio_observer_start, so a request's first line goes out even when it repeats
	// the previous request's last line.
	bool sent;
} information;

// Called with the result's spin lock held, so the bound, variation, nodes and time are read
// together.
std::string line_text(const Result* result)
{
	const int colour = result->pv.colour;
	char move[4], buffer[160];
	const Bound& bound = result->bound[result->move];
	const char side = colour == WHITE ? 'W' : 'B';
	std::string text = move_to_string(result->move, colour, move);
	std::snprintf(buffer, sizeof buffer, ", depth %d, @%d%%, %c%+d.00 <= v <= %c%+d.00, ", result->depth,
	              selectivity_table[result->selectivity].percent, side, bound.lower, side, bound.upper);
	text += buffer;
	int mover = colour;
	for (int i = 0; i < result->pv.n_moves; ++i, mover = !mover) text += move_to_string(result->pv.move[i], mover, move);
	// 1234 prints as 1.234.
	std::snprintf(buffer, sizeof buffer, ", node %llu, time %.3f", result->n_nodes, static_cast<double>(result->time) / 1000.0);
	return text + buffer;
}

// Only the thousandths of the time differ: Cassio learns nothing new.
bool same_but_time(const std::string& a, const std::string& b)
{
	// Both texts end with the time's three decimals. A width change such as 9.999 to 10.001, or
	// any difference before them, still counts as new.
	return a.size() == b.size() && a.size() >= 3 && a.compare(0, a.size() - 3, b, 0, b.size() - 3) == 0;
}

int clamp_named(int value, int lower, int upper, const char* name)
{
	return static_cast<int>(options_clamp(value, lower, upper, name));
}

// The score the tables expect: the middle of the stored bounds, or the one
// bound known.
int stored_guess(Search* search)
{
	HashInfo info;
	if (!hash_lookup(&search->pv_table, &search->board, position_hash(&search->board), &info)) return 0;
	const bool lower = info.lower > -SCORE_MAX, upper = info.upper < SCORE_MAX;
	// Both bounds known or neither: their midpoint, e.g. 4 and 10 give 7; with only one known,
	// that bound.
	if (lower == upper) return (info.lower + info.upper) / 2;
	return lower ? info.lower : info.upper;
}

void set_position(Search* search, const Board* board, int player)
{
	// An unchanged position keeps its move list, with any order move_first gave it; only a new one
	// is rated afresh, without hash information.
	if (board_equal(&search->board, board) && search->player == player) return;
	search_set_board(search, board, player);
	movelist_rate(&search->movelist, search, &HASH_MISS, -SCORE_MAX, 0);
	movelist_sort(&search->movelist);
}

// Cassio's own depths: an even number of plies ahead of the solve, and a
// solve outright when it is near.
int followed_depth(int depth, int n_empties)
{
	if ((depth & 1) != (n_empties & 1)) ++depth;
	// Depth 12 at 25 empties becomes 13 for parity and stays; depth 16 becomes 17, which is within
	// 9 of 25, so it becomes 25.
	return depth >= n_empties - 9 ? n_empties : depth;
}

void finish_run(Search* search)
{
	Result* r = search->result;
	// Read before stop is overwritten: only a run that ended on its own sends a line, and only
	// when none went out yet.
	const bool running = search->stop == RUNNING;
	const long long end = search_clock(search);
	spin_lock(&r->lock);
	r->n_nodes = search_count_nodes(search);
	r->time = end + search->time.spent;
	spin_unlock(&r->lock);
	if (running && !cassio_observer_sent()) cassio_observer(r);
	search->stop = STOP_DONE;
	search->time.spent += end;
}

// The stored move first among the root moves.
void move_first(MoveList* list, int x)
{
	// move[0] heads a singly linked list; the match is unlinked and put right after it. An absent
	// move leaves the list unchanged.
	for (Move* previous = &list->move[0]; previous->next; previous = previous->next) {
		Move* m = previous->next;
		if (m->x != x) continue;
		previous->next = m->next;
		m->next = list->move[0].next;
		list->move[0].next = m;
		return;
	}
}

} // namespace

void cassio_observer_start(const Board* board, int player)
{
	char text[80];
	board_to_string(board, player, text);
	std::lock_guard<std::mutex> hold(information.lock);
	information.prefix = std::string(text) + ", move ";
	information.sent = false;
}

bool cassio_observer_sent()
{
	std::lock_guard<std::mutex> hold(information.lock);
	return information.sent;
}

void cassio_observer(Result* result)
{
	spin_lock(&result->lock);
	const std::string text = line_text(result);
	spin_unlock(&result->lock);
	// The spin lock is already released, so the search waits only for the text copy, not for
	// output.
	std::lock_guard<std::mutex> hold(information.lock);
	if (information.sent && same_but_time(text, information.last)) return;
	cassio_send("%s%s", information.prefix.c_str(), text.c_str());
	information.last = text;
	information.sent = true;
}

int cassio_search_setup(Search* search, const Board* board, int player, int alpha, int beta, int depth, int precision)
{
	alpha = clamp_named(alpha, -SCORE_MAX, SCORE_MAX, "alpha");
	// Beta is at least alpha + 1, except at alpha = SCORE_MAX, where the window stays empty: alpha
	// 10, beta 5 become 10 and 11.
	beta = clamp_named(beta, alpha < SCORE_MAX ? alpha + 1 : SCORE_MAX, SCORE_MAX, "beta");
	// The global options carry the clamped window to cassio_can_skip and the searches in
	// cassio_search.
	options.alpha = alpha;
	options.beta = beta;
	set_position(search, board, player);
	search_start_run(search);
	const int n_empties = search->n_empties;
	// Taken from the requested depth, before followed_depth changes it.
	const int selectivity = cassio_selectivity(precision, depth, n_empties);
	if (!options.transgress_cassio) depth = followed_depth(depth, n_empties);
	depth = clamp_named(depth, 0, n_empties, "depth");
	search->options.depth = search->depth = depth;
	search->options.selectivity = search->selectivity = selectivity;
	search->depth_pv_extension = get_depth_pv_extension(depth, n_empties);
	cassio_observer_start(board, player);
	return stored_guess(search);
}

bool cassio_can_skip(CassioEngine* engine, int* score)
{
	Search* search = engine->search.get();
	const u64 code = position_hash(&search->board);
	char text[80];
	HashInfo info;
	if (!hash_lookup(&search->pv_table, &search->board, code, &info) && !hash_lookup(&search->hash_table, &search->board, code, &info)) {
		board_to_string(&search->board, search->player, text);
		cassio_debug("Vexo does not skip the search: Position %s (hash=%llx) not found\n", text, static_cast<unsigned long long>(code));
		return false;
	}
	int alpha = options.alpha, beta = options.beta;
	// *score keeps the last stored bound that narrowed the window: window -5..5 with stored 2..2
	// gives 2 and a solved score; with stored 2..10 it stays open at 2..5, and 2 becomes the
	// search's guess.
	if (info.lower > alpha) *score = alpha = info.lower;
	if (info.upper < beta) *score = beta = info.upper;
	const int depth = search->options.depth, selectivity = search->options.selectivity;
	if (info.depth < depth || info.selectivity < selectivity) {
		cassio_debug("Vexo does not skip the search: Level %d@%d < %d@%d\n", info.depth, selectivity_table[info.selectivity % 6].percent,
		             depth, selectivity_table[selectivity].percent);
		return false;
	}
	if (alpha < beta) {
		cassio_debug("Vexo does not skip the search: unsolved score alpha %d < beta %d\n", alpha, beta);
		return false;
	}
	MoveList* list = &search->movelist;
	if (info.move[0] != NOMOVE) move_first(list, info.move[0]);
	else if (info.lower >= -63) return false;
	// A position without moves is left to the search, which plays the pass.
	Move* first = list->move[0].next;
	if (first == nullptr) return false;
	first->score = *score;
	// Recorded against the request's original window, not the narrowed one.
	root_record_best(search, first, options.alpha, options.beta, depth);
	const Bound bound = search->result->bound[first->x];
	// An exact score also needs a principal variation that pv_is_exact accepts at this depth.
	if (bound.lower == bound.upper && !pv_is_exact(search, first->x, depth)) {
		cassio_debug("Vexo does not skip the search : BAD PV!\n");
		return false;
	}
	cassio_debug("Vexo skips the search. The position is already in the hash table: %s (%d, %d) ?\n",
	             move_to_string(first->x, WHITE, text), info.lower, info.upper);
	cassio_observer(search->result);
	return true;
}

bool cassio_remember_position(CassioEngine* engine, const Board* board)
{
	std::vector<Board>& positions = engine->positions;
	if (std::any_of(positions.begin(), positions.end(), [&](const Board& b) { return board_equal(&b, board); })) return false;
	// When full, the oldest, at the back, is dropped before the new one goes in front.
	if (positions.size() == CASSIO_POSITIONS) {
		cassio_debug("Position list: removing position %llx\n", static_cast<unsigned long long>(positions.back().player));
		positions.pop_back();
	}
	cassio_debug("Position list: adding position %llx\n", static_cast<unsigned long long>(board->player));
	positions.insert(positions.begin(), *board);
	Search* search = engine->search.get();
	search_new_date(search);
	return true;
}

void cassio_search(CassioEngine* engine, const Board* board, int player, int alpha, int beta, int depth, int precision)
{
	Search* search = engine->search.get();
	// A stop read before this request began aims at the previous one.
	search->stop_pending = false;
	// Set before setup, so the input thread answers "stop" and "get-search-infos" as during a
	// search until just before "ready.".
	engine->searching = true;
	int score = cassio_search_setup(search, board, player, alpha, beta, depth, precision);
	if (!cassio_can_skip(engine, &score)) {
		// A position not seen recently gets iterative deepening; a repeated one gets an aspiration
		// window around the guess, which cassio_can_skip may have narrowed.
		if (cassio_remember_position(engine, board)) {
			cassio_debug("iterative deepening.\n");
			iterative_search(search, options.alpha, options.beta);
		} else {
			cassio_debug("aspiration search.\n");
			aspiration_window_search(search, options.alpha, options.beta, search->options.depth, score);
		}
	}
	// Runs after a skip too; the skip already sent its line, so finish_run sends none.
	finish_run(search);
	engine->searching = false;
	cassio_send("ready.");
}
