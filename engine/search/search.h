// The search object: one position with its incremental state (empty-square
// list, quadrant parity, evaluation features), the three transposition
// tables, the search options and the Result; and the run of one search.
#pragma once

#include "engine/board/move.h"
#include "engine/board/random.h"
#include "engine/eval/eval.h"
#include "engine/search/hash.h"
#include "engine/search/line.h"
#include "engine/search/spin_lock.h"

#include <atomic>
#include <cstdio>

enum Stop { RUNNING = 0, STOP_SPLIT = 1, STOP_PONDER = 2, STOP_OUT_OF_TIME = 3, STOP_USER = 4, STOP_DONE = 5 };
enum NodeType { PV_NODE = 0, CUT_NODE = 1, ALL_NODE = 2 };

inline constexpr int SCORE_INF = 127;
inline constexpr int SCORE_MAX = 64;
inline constexpr int MAX_HEIGHT = 128;

struct Selectivity {
	double t;    // probcut confidence factor
	int percent; // printed as depth@percent
};
extern const Selectivity selectivity_table[6];

struct Level {
	int depth;
	int selectivity;
};
// level_table[level][empties], built at start-up.
extern Level level_table[61][61];
void level_init();

struct Bound {
	int lower;
	int upper;
};

struct Result {
	int depth;
	int selectivity;
	int move;
	int score;
	Bound bound[66];
	Line pv;
	long long time;
	unsigned long long n_nodes;
	bool book_move;
	int n_moves;
	int n_moves_left;
	SpinLock lock;
};

// An empty square of the list kept in a fixed order (corners first, X
// squares and the centre last), with its quadrant id.
struct SquareNode {
	u64 b;
	int x;
	int quadrant;
	SquareNode* previous;
	SquareNode* next;
};

// The allotment, the time budget and the verbosity are atomic because a
// ponder hit turns a running ponder search into a timed one from the
// protocol's thread.
struct SearchTime {
	std::atomic<long long> spent; // -start while running, the total when done
	std::atomic<long long> mini;
	std::atomic<long long> maxi;
	std::atomic<long long> extra;
	std::atomic<bool> adjusted;
	std::atomic<bool> can_extend;

	SearchTime& operator=(const SearchTime& o)
	{
		spent = o.spent.load(), mini = o.mini.load(), maxi = o.maxi.load(), extra = o.extra.load();
		adjusted = o.adjusted.load(), can_extend = o.can_extend.load();
		return *this;
	}
};

struct SearchOptions {
	int depth;
	int selectivity;
	std::atomic<long long> time;
	std::atomic<bool> time_per_move;
	std::atomic<int> verbosity; // raised by a ponder hit
	bool keep_date;
	const char* header;
	const char* separator;
	bool guess_pv;
	int multipv_depth;

	SearchOptions& operator=(const SearchOptions& o)
	{
		depth = o.depth, selectivity = o.selectivity, time = o.time.load(), time_per_move = o.time_per_move.load();
		verbosity = o.verbosity.load(), keep_date = o.keep_date, header = o.header, separator = o.separator;
		guess_pv = o.guess_pv, multipv_depth = o.multipv_depth;
		return *this;
	}
};

struct Search {
	// position
	Board board;
	int player; // colour to move, 2 when not set
	int n_empties;
	SquareNode empties[68]; // head, tail, the squares, pass and no-move dummies
	SquareNode* x_to_empty[66];
	unsigned parity;
	Eval eval;
	int height;
	int node_type[MAX_HEIGHT];
	MoveList movelist;

	HashTable hash_table;
	HashTable pv_table;
	HashTable shallow_table;
	// The exact endgame's results near the end (see endgame.h): a table
	// small enough to stay in a core's cache.
	HashTable endgame_table;
	int hash_size;

	// parallel search
	struct TaskStack* tasks;
	Search* parent;
	Search* child[64]; // helpers working under this search
	int n_child;
	bool allow_node_splitting;
	Search* master; // the root search; a root search is its own
	SpinLock lock;  // guards stop and child[]

	int depth;
	int selectivity;
	int probcut_level;
	int depth_pv_extension;
	std::atomic<int> stop;
	// Set with `stop` by search_request_stop, under `lock`: this search's
	// whole work is void. A split point's own cut-off sets `stop` alone and
	// is lifted once the split point is done; a request must never be.
	bool stop_requested;
	// A stop line read from the input before the search it aims at began:
	// the search starts stopped, until the protocol takes the line.
	std::atomic<bool> stop_pending;
	Bound stability_bound;

	SearchTime time;
	SearchOptions options;
	Result* result;
	void (*observer)(Result*);
	int id;
	unsigned long long n_nodes;
	unsigned long long child_nodes;
	Random random;
};

void search_init(Search* search);
void search_release(Search* search);
void search_resize_tables(Search* search);
// Rebuilds the helper pool for n search threads in all.
void search_set_task_number(Search* search, int n);
void search_wipe_tables(Search* search);
// A new date in every table: what earlier searches stored goes first.
void search_new_date(Search* search);
void search_prepare(Search* search);
void search_set_board(Search* search, const Board* board, int player);
void search_set_level(Search* search, int level, int n_empties);
void search_go(Search* search);
// What every run does as it starts on the set position: the stop, the
// clock, the node counts, the tables' date, the root node, the stability
// bounds and the result's move counts and bounds.
void search_start_run(Search* search);
void search_request_stop(Search* search, Stop reason);
long long search_clock(Search* search);
long long search_elapsed(Search* search);
unsigned long long search_count_nodes(const Search* search);
int solvable_depth(long long limit, int n_tasks);
void search_adjust_time(Search* search, bool once);
// The allotment from the budget in options.time; a search already running
// for `spent` ms (a ponder hit) gets it on top of that.
void search_time_init(Search* search, long long spent);
// Checks the master's clock; true when the search must stop.
bool search_check_timeout(Search* search);

// Moves on the search position: board, empty list, parity, empties,
// features, height and the child's node type. The endgame variants leave
// the features alone.
void search_play_move(Search* search, const Move* move);
void search_take_back(Search* search, const Move* move);
void search_play_endgame(Search* search, const Move* move);
void search_take_back_endgame(Search* search, const Move* move);
void search_pass(Search* search);
// Asks for the table buckets of the positions after each move of the list:
// children that look themselves up find them arrived, instead of each
// lookup waiting for memory in turn.
void search_prefetch_children(const Search* search, const HashTable* table, const MoveList* list);
void search_pass_endgame(Search* search);

// Final score with empties going to the winner.
int search_solve_0(const Search* search);
int board_solve(const Board* board, int n_empties);

// The search log (option search-log-file), written under one mutex.
void search_log_open(const char* path);
void search_log_close();
void search_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool search_log_is_open();

// The static score of the current position, counted as a node.
int search_eval_0(Search* search);
int search_eval_1(Search* search, int alpha, int beta);
int search_eval_2(Search* search, int alpha, int beta);
