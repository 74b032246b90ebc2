// Parallel search by young brothers wait: at a split point the owner
// searches the eldest move itself, then hands later moves to idle helper
// threads, each on its own copy of the search.
#pragma once

#include "engine/search/search.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct TaskStack;
struct SplitPoint;

struct Task {
	bool loop;             // under the mutex
	std::atomic<bool> run; // a job is assigned
	bool is_helping;
	Search* search; // the task's own copy
	SplitPoint* node;
	Move* move; // the first move it takes
	std::thread thread;
	std::mutex mutex;
	std::condition_variable cond;
	TaskStack* container;
	unsigned long long n_calls;
	unsigned long long n_nodes;
};

struct TaskStack {
	SpinLock spin;
	Task* task;
	Task** stack; // idle tasks
	int n_idle;
	int n;
};

struct SplitPoint {
	std::atomic<int> best_move;
	std::atomic<int> best_score;
	std::atomic<int> alpha;
	int beta;
	int alpha0; // the window the node was called with
	bool pv_node;
	bool stop_point;
	std::atomic<bool> is_waiting; // the owner waits for its helpers
	int depth;
	int height;
	Search* search;
	Search* slaves[3];
	int n_slaves;
	SplitPoint* parent;
	Move* cursor; // next move to hand out
	int n_moves_done;
	int n_moves_todo;
	std::atomic<bool> helping; // the waiting owner works for a helper
	Task task;                 // its job then
	std::mutex mutex;
	std::condition_variable cond;
};

void task_stack_init(TaskStack* stack, int n);
void task_stack_release(TaskStack* stack);

void split_point_init(SplitPoint* sp, Search* search, SplitPoint* parent, MoveList* list, int alpha, int beta, int depth, bool pv_node);
Move* split_point_next(SplitPoint* sp);
// Records a searched move; true when it was a new best.
bool split_point_update(SplitPoint* sp, Move* move, int score);
bool split_point_try(SplitPoint* sp, Move* move);
void split_point_wait(SplitPoint* sp);

void thread_bind(std::thread* thread, int processor);
