// Transposition tables: score bounds, depth, selectivity, cost and the two
// best moves of positions already searched, in buckets of four slots shared
// by all the threads of a search.
#pragma once

#include "engine/board/board.h"
#include "engine/search/spin_lock.h"

#include <atomic>
#include <cstdint>

struct HashInfo {
	std::uint8_t depth;
	std::uint8_t selectivity; // probcut level 0-5, 5 = exact
	std::uint8_t cost;        // floor(log2(nodes)) of the search that made it
	std::uint8_t date;        // table date when last written or read
	std::int8_t lower;
	std::int8_t upper;
	std::uint8_t move[2]; // best and second best; 65 = none
};
static_assert(sizeof(HashInfo) == 8);

inline constexpr HashInfo HASH_MISS = {0, 0, 0, 0, -127, 127, {NOMOVE, NOMOVE}};

// Slots are compared without the lock and re-checked under it, so every
// word is an atomic read or written relaxed; the lock orders the rest.
struct HashSlot {
	std::atomic<u64> player;
	std::atomic<u64> opponent;
	std::atomic<u64> data; // a HashInfo
};
static_assert(sizeof(HashSlot) == 24);

// One lock to a cache line: threads locking different buckets do not pass
// a line of locks back and forth between their cores.
struct alignas(64) HashLock {
	SpinLock lock;
};

struct HashTable {
	void* memory;
	HashSlot* slots; // n + 5, at the start of `memory`
	u64 mask;        // n - 4: a bucket is the 4 slots from (code & mask)
	HashLock* locks;
	u64 lock_mask;
	int n_locks;
	std::uint8_t date;       // 1-127 between wipes
	std::atomic<bool> clean; // nothing written since the last wipe: wiping again is free

	HashTable& operator=(const HashTable& o)
	{
		memory = o.memory, slots = o.slots, mask = o.mask, locks = o.locks, lock_mask = o.lock_mask, n_locks = o.n_locks;
		date = o.date;
		clean.store(o.clean.load(std::memory_order_relaxed), std::memory_order_relaxed);
		return *this;
	}
};

// Writers mark the table; reading the mark first keeps its cache line
// shared between the threads once it is set.
static inline void hash_mark_written(HashTable* table)
{
	if (table->clean.load(std::memory_order_relaxed)) table->clean.store(false, std::memory_order_relaxed);
}

// A bucket spans two cache lines; asking for both early lets the memory
// latency overlap with work done before the lookup.
static inline void hash_prefetch(const HashTable* table, u64 code)
{
	const char* bucket = reinterpret_cast<const char*>(table->slots + (code & table->mask));
	__builtin_prefetch(bucket);
	__builtin_prefetch(bucket + 64);
}

void hash_init(HashTable* table, u64 n);
void hash_release(HashTable* table);
void hash_wipe(HashTable* table);
void hash_new_date(HashTable* table);
bool hash_lookup(HashTable* table, const Board* board, u64 code, HashInfo* out);
void hash_record(HashTable* table, const Board* board, u64 code, int depth, int selectivity, int cost, int alpha,
                 int beta, int score, int move);
// Overwrites the position's slot (or the slot a new position would take)
// with this result alone.
void hash_force(HashTable* table, const Board* board, u64 code, int depth, int selectivity, int cost, int alpha,
                int beta, int score, int move);
void hash_inject(HashTable* table, const Board* board, u64 code, int depth, int selectivity, int lower, int upper,
                 int move);
void hash_drop_move(HashTable* table, const Board* board, u64 code, int move);
// Tables of different sizes are left as they are; false then.
bool hash_copy(const HashTable* src, HashTable* dst);
