#include "engine/search/ybwc.h"

#include "engine/board/position_code.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/search/endgame.h"
#include "engine/search/midgame.h"
#include "engine/search/root.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

static void task_search(Task* task);

// The helper threads wait for jobs; task 0 is the owner's own and has none.
// The task's mutex guards only the hand-over: a helper that held it while
// searching could meet a splitter holding another task's in reverse order.
static void task_loop(Task* task)
{
	std::unique_lock<std::mutex> lock(task->mutex);
	for (;;) {
		task->cond.wait(lock, [task] { return task->run || !task->loop; });
		if (!task->loop) break;
		lock.unlock();
		task_search(task);
		TaskStack* stack = task->container;
		spin_lock(&stack->spin);
		stack->stack[stack->n_idle++] = task;
		spin_unlock(&stack->spin);
		lock.lock();
	}
}

static void task_init(Task* task, TaskStack* container)
{
	task->loop = true;
	task->run = false;
	task->is_helping = false;
	task->node = nullptr;
	task->move = nullptr;
	task->container = container;
	task->n_calls = task->n_nodes = 0;
	void* memory = std::aligned_alloc(32, (sizeof(Search) + 31) / 32 * 32);
	if (memory == nullptr) report_fatal("ybwc", "task_search_create", __LINE__, "task_init: cannot allocate the search position.\n");
	task->search = new (memory) Search{};
	task->search->stop = STOP_DONE;
}

static void task_free(Task* task)
{
	if (!task->is_helping) hash_release(&task->search->endgame_table);
	task->search->~Search();
	std::free(task->search);
	task->search = nullptr;
}

void thread_bind(std::thread* thread, int processor)
{
	cpu_set_t set;
	CPU_ZERO(&set);
	if (processor >= 0 && processor < CPU_SETSIZE) CPU_SET(processor, &set);
	pthread_setaffinity_np(thread->native_handle(), sizeof set, &set);
}

void task_stack_init(TaskStack* stack, int n)
{
	stack->n = n;
	stack->n_idle = 0;
	stack->task = n > 0 ? new (std::nothrow) Task[n] : nullptr;
	stack->stack = n > 0 ? new (std::nothrow) Task*[n] : nullptr;
	if (n > 0 && (stack->task == nullptr || stack->stack == nullptr))
		FATAL_ERROR("ybwc", "Cannot allocate an array of %d tasks\n", n);
	for (int i = 1; i < n; ++i) {
		Task* t = stack->task + i;
		task_init(t, stack);
		// Each helper keeps its own endgame table in its own core's cache:
		// one shared by the threads would pass its lines back and forth
		// between the cores. Its results are exact, valid in any later
		// search.
		hash_init(&t->search->endgame_table, u64{1} << ENDGAME_TABLE_BITS);
		t->thread = std::thread(task_loop, t);
		if (options.cpu) thread_bind(&t->thread, i);
		stack->stack[stack->n_idle++] = t;
	}
}

void task_stack_release(TaskStack* stack)
{
	for (int i = 1; i < stack->n; ++i) {
		Task* t = stack->task + i;
		{
			std::lock_guard<std::mutex> lock(t->mutex);
			t->loop = false;
			t->cond.notify_one();
		}
		if (t->thread.joinable()) t->thread.join();
		task_free(t);
	}
	delete[] stack->task;
	delete[] stack->stack;
	stack->task = nullptr;
	stack->stack = nullptr;
	stack->n = stack->n_idle = 0;
}

void split_point_init(SplitPoint* sp, Search* search, SplitPoint* parent, MoveList* list, int alpha, int beta, int depth, bool pv_node)
{
	sp->best_move = NOMOVE;
	sp->best_score = -SCORE_INF;
	sp->alpha = alpha;
	sp->alpha0 = alpha;
	sp->beta = beta;
	sp->pv_node = pv_node;
	sp->stop_point = false;
	sp->is_waiting = false;
	sp->depth = depth;
	sp->height = search->height;
	sp->search = search;
	sp->n_slaves = 0;
	sp->parent = parent;
	sp->cursor = list->move[0].next;
	sp->n_moves_done = 0;
	sp->n_moves_todo = list->n_moves;
	sp->helping = false;
}

// Without helpers nobody else touches the split point: no lock is needed.
template <typename F>
static inline auto with_lock(SplitPoint* sp, F f)
{
	if (!sp->search->allow_node_splitting) return f();
	std::lock_guard<std::mutex> lock(sp->mutex);
	return f();
}

static Move* next_move(SplitPoint* sp)
{
	Move* move = sp->cursor;
	if (move == nullptr || sp->alpha >= sp->beta || sp->search->stop != RUNNING) return nullptr;
	sp->cursor = move->next;
	++sp->n_moves_done;
	--sp->n_moves_todo;
	return move;
}

Move* split_point_next(SplitPoint* sp)
{
	return with_lock(sp, [&] { return next_move(sp); });
}

static void stop_slaves(SplitPoint* sp)
{
	for (int i = 0; i < sp->n_slaves; ++i) search_request_stop(sp->slaves[i], STOP_SPLIT);
}

// A searched move's score, by the search that played it; under the split
// point's lock. Only that search's own stop voids the score: the owner's may
// be set for a moment, for a cut-off at a deeper split point of its own, and
// a helper's finished move dropped then would leave the node's value short
// of it once the owner, reset, completes the node.
static bool record_move(SplitPoint* sp, Search* search, Move* move, int score)
{
	if (search->stop != RUNNING || score <= sp->best_score) return false;
	sp->best_score = score;
	sp->best_move = move->x;
	if (score > sp->alpha) sp->alpha = score;
	if (sp->height == 0) {
		move->score = score;
		Result* r = sp->search->result;
		spin_lock(&r->lock);
		--r->n_moves_left;
		spin_unlock(&r->lock);
		// The recorder's copy stands at the root too: the owner's board may
		// be deep in another move.
		root_record_best(search, move, sp->alpha0, sp->beta, sp->depth);
	}
	if (sp->alpha >= sp->beta) stop_slaves(sp);
	return true;
}

bool split_point_update(SplitPoint* sp, Move* move, int score)
{
	return with_lock(sp, [&] { return record_move(sp, sp->search, move, score); });
}

// The helper's copy of the splitting search, registered as its child so
// that stop requests reach it.
static void search_clone(Search* helper, Search* search)
{
	helper->board = search->board;
	helper->player = search->player;
	search_prepare(helper);
	helper->depth = search->depth;
	helper->selectivity = search->selectivity;
	helper->probcut_level = search->probcut_level;
	helper->depth_pv_extension = search->depth_pv_extension;
	helper->allow_node_splitting = search->allow_node_splitting;
	helper->hash_table = search->hash_table;
	helper->pv_table = search->pv_table;
	helper->shallow_table = search->shallow_table;
	// The helper's own endgame table follows the master's: wiped when that
	// one was (its date went back), dated as it is, so that replacement
	// still gives way to the current search's results.
	if (search->endgame_table.date < helper->endgame_table.date) hash_wipe(&helper->endgame_table);
	helper->endgame_table.date = search->endgame_table.date;
	helper->hash_size = search->hash_size;
	helper->tasks = search->tasks;
	helper->observer = search->observer;
	helper->result = search->result;
	helper->time = search->time;
	helper->options = search->options;
	helper->height = search->height;
	for (int h = 0; h <= search->height; ++h) helper->node_type[h] = search->node_type[h];
	helper->stability_bound = search->stability_bound;
	helper->n_nodes = helper->child_nodes = 0;
	helper->n_child = 0;
	helper->id = search->id;
	helper->random = search->random;
	helper->parent = search;
	helper->master = search->master;
	// The helper starts as its owner stands, and every later request to the
	// owner reaches it through child[].
	helper->stop_requested = false;
	spin_lock(&search->lock);
	helper->stop = search->stop.load();
	search->child[search->n_child++] = helper;
	spin_unlock(&search->lock);
}

static void slave_add(SplitPoint* sp, Search* helper)
{
	sp->slaves[sp->n_slaves++] = helper;
}

// A waiting owner up the chain of split points works for this one instead
// of idling: the first waiting owner found is asked, and only it. The
// ancestor is claimed under its lock, the job is made ready without it, and
// the owner, which keeps waiting while it is claimed, runs the job once its
// `run` is set; so no thread ever holds two split point locks.
static bool master_helper(SplitPoint* sp, Move* move)
{
	Search* search = sp->search;
	SplitPoint* a = sp->parent;
	while (a && (!a->is_waiting || a->helping)) a = a->parent;
	if (a == nullptr) return false;
	{
		std::lock_guard<std::mutex> lock(a->mutex);
		if (a->n_slaves == 0 || !a->is_waiting || a->helping) return false;
		a->helping = true;
	}
	Task* task = &a->task;
	task_init(task, search->tasks);
	task->is_helping = true;
	// The owner's thread runs the job: it keeps using its own endgame
	// table, already in its core's cache, rather than a new one to allocate
	// and clear for every job.
	task->search->endgame_table = a->search->endgame_table;
	// The job writes through a copy of the handle, whose mark the owner's
	// never sees: marked here, the owner's next wipe is not skipped.
	hash_mark_written(&a->search->endgame_table);
	task->node = sp;
	task->move = move;
	search_clone(task->search, search);
	{
		std::lock_guard<std::mutex> lock(sp->mutex);
		slave_add(sp, task->search);
	}
	std::lock_guard<std::mutex> lock(a->mutex);
	task->run = true;
	a->cond.notify_all();
	return true;
}

bool split_point_try(SplitPoint* sp, Move* move)
{
	Search* search = sp->search;
	if (!search->allow_node_splitting || sp->depth <= 4) return false;
	if (sp->height == 0 && sp->depth <= search->options.multipv_depth) return false;
	// The root of a search that ends in the endgame stays with its owner, in
	// its shallow iterations too (they order the later ones): handed to
	// helpers, its later moves cost 5 % more nodes and 4 % more time on the
	// FFO positions #40-#54 with two tasks than the helpers' work deeper down.
	if (sp->height == 0 && search->options.depth >= search->n_empties) return false;
	{
		// The eldest brother is done (moves are counted as handed out), the
		// node has fewer than three helpers and more moves to give.
		std::lock_guard<std::mutex> lock(sp->mutex);
		if (sp->n_moves_done < 2 || sp->n_slaves > 2 || sp->n_moves_todo <= 0) return false;
	}
	if (master_helper(sp, move)) return true;
	TaskStack* stack = search->tasks;
	spin_lock(&stack->spin);
	Task* task = stack->n_idle ? stack->stack[--stack->n_idle] : nullptr;
	spin_unlock(&stack->spin);
	if (task == nullptr) return false;

	task->node = sp;
	task->move = move;
	search_clone(task->search, search);
	{
		std::lock_guard<std::mutex> lock(sp->mutex);
		slave_add(sp, task->search);
	}
	std::lock_guard<std::mutex> lock(task->mutex);
	task->run = true;
	task->cond.notify_one();
	return true;
}

static void task_search(Task* task)
{
	SplitPoint* sp = task->node;
	Search* owner = sp->search;
	Search* search = task->search;
	++task->n_calls;

	for (Move* move = task->move; move && search->stop == RUNNING;) {
		const int alpha = sp->alpha, beta = sp->beta;
		if (alpha >= beta) break;
		search_play_move(search, move);
		int s = -NWS_midgame(search, -alpha - 1, sp->depth - 1, sp);
		if (alpha < s && s < beta && search->stop == RUNNING) {
			search->node_type[search->height] = PV_NODE;
			s = -PVS_midgame(search, -beta, -alpha, sp->depth - 1, sp);
		}
		search_take_back(search, move);
		if (sp->height == 0) {
			HashInfo info;
			move->cost = hash_lookup(&search->pv_table, &search->board, position_hash(&search->board), &info) ? info.depth : 0;
			s = s < search->stability_bound.lower ? search->stability_bound.lower : s > search->stability_bound.upper ? search->stability_bound.upper : s;
		}
		std::lock_guard<std::mutex> lock(sp->mutex);
		if (search->stop == RUNNING && record_move(sp, search, move, s) && sp->alpha >= sp->beta && owner->stop == RUNNING) {
			sp->stop_point = true;
			owner->stop = STOP_SPLIT;
		}
		move = search->stop == RUNNING ? next_move(sp) : nullptr;
	}

	search->stop = STOP_DONE;
	spin_lock(&owner->lock);
	for (int i = 0; i < owner->n_child; ++i)
		if (owner->child[i] == search) {
			owner->child[i] = owner->child[--owner->n_child];
			break;
		}
	owner->child_nodes += search->n_nodes + search->child_nodes;
	spin_unlock(&owner->lock);
	task->n_nodes += search->n_nodes;

	std::lock_guard<std::mutex> lock(sp->mutex);
	task->run = false;
	for (int i = 0; i < sp->n_slaves; ++i)
		if (sp->slaves[i] == search) {
			sp->slaves[i] = sp->slaves[--sp->n_slaves];
			break;
		}
	sp->cond.notify_all();
}

void split_point_wait(SplitPoint* sp)
{
	Search* owner = sp->search;
	if (!owner->allow_node_splitting) return;
	std::unique_lock<std::mutex> lock(sp->mutex);
	if ((sp->alpha >= sp->beta || owner->stop != RUNNING) && sp->n_slaves) stop_slaves(sp);
	// A claimed owner stays until the job it was promised has run.
	while (sp->n_slaves > 0 || sp->helping) {
		sp->is_waiting = true;
		sp->cond.wait(lock);
		if (sp->helping) {
			if (!sp->task.run) continue;
			lock.unlock();
			task_search(&sp->task);
			task_free(&sp->task);
			lock.lock();
			sp->helping = false;
		} else {
			sp->is_waiting = false;
		}
	}
	sp->is_waiting = false;
	// The cut-off a helper found here stopped the owner's own move: lifted
	// now, unless a request came meanwhile (its helpers, stopped by it, have
	// dropped their moves, so the owner must not go on as if running).
	if (sp->stop_point) {
		spin_lock(&owner->lock);
		if (owner->stop == STOP_SPLIT && !owner->stop_requested) owner->stop = RUNNING;
		spin_unlock(&owner->lock);
		sp->stop_point = false;
	}
}
