/*
 * Stores search results in a table of 24-byte slots grouped four to a bucket. A position's code
 * picks the bucket, its two bitboards pick the slot, and one 64-bit word packs its HashInfo.
 * hash_find scans a bucket without the lock and takes the bucket's spin lock only on a match;
 * writers of a new position take the lock afterwards, so every read-modify-write of a slot happens
 * under that lock. hash_new_date ages stored entries, so replacement prefers slots not touched in
 * the current date.
 */
#include "engine/search/hash.h"

#include "engine/control/options.h"
#include "engine/control/report.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

// Both types are 8 bytes, as the header asserts; memcpy turns one into the other without breaking
// aliasing rules.
static inline HashInfo info_of(u64 word)
{
	HashInfo info;
	std::memcpy(&info, &word, sizeof info);
	return info;
}

static inline u64 word_of(const HashInfo& info)
{
	u64 word;
	std::memcpy(&word, &info, sizeof word);
	return word;
}

// An empty slot holds lower -127, upper 127, no moves, and zero depth, selectivity, cost and date.
// Its writable level is therefore 0, the lowest a slot can have, so it is replaced first.
static const u64 MISS_WORD = word_of(HASH_MISS);

// Date, cost, selectivity and depth, most significant first: the slot with
// the smallest level is the one a new position replaces.
static inline std::uint32_t writable_level(const HashSlot* slot)
{
	// Only the low 32 bits count, the four bytes from depth to date. The order above holds on a
	// little-endian layout, where date lands in the top byte.
	return static_cast<std::uint32_t>(slot->data.load(std::memory_order_relaxed));
}

static inline bool holds(const HashSlot* slot, const Board* board)
{
	// Both bitboards must match: the code only picks the bucket, so two positions in one bucket
	// are told apart here.
	return slot->player.load(std::memory_order_relaxed) == board->player &&
	       slot->opponent.load(std::memory_order_relaxed) == board->opponent;
}

// The lock follows the bucket, not the code alone: positions whose codes
// differ only in the bits below the bucket index share its four slots, and
// two writers replacing the same slot under different locks could leave one
// position's bitboards with the other's data.
static inline SpinLock* bucket_lock(const HashTable* table, u64 code)
{
	// (code & mask) is the bucket's first slot, shifting right by 2 numbers the buckets, and
	// lock_mask folds those numbers onto the locks.
	return &table->locks[((code & table->mask) >> 2) & table->lock_mask].lock;
}

static inline void slot_set(HashSlot* slot, u64 player, u64 opponent, u64 data)
{
	slot->player.store(player, std::memory_order_relaxed);
	slot->opponent.store(opponent, std::memory_order_relaxed);
	slot->data.store(data, std::memory_order_relaxed);
}

void hash_init(HashTable* table, u64 n)
{
	if (options.info) std::fprintf(stderr, "< init hashtable of %llu entries>\n", static_cast<unsigned long long>(n));
	// hash_release runs first, so the table's memory and locks must be null or come from an
	// earlier hash_init.
	hash_release(table);
	// Lookups land anywhere in tens of megabytes: with 4 KiB pages nearly
	// each one also misses the TLB. Huge pages, where the system grants
	// them, make the page walk rare.
	// A table smaller than a huge page keeps to cache-line alignment rather
	// than growing to one.
	constexpr std::size_t huge_page = std::size_t{1} << 21;
	// There are five slots beyond n, because hash_wipe and hash_copy run to mask + 9 = n + 5.
	// Example: n = 2^20 gives 25,165,944 bytes, over 2 MiB, so the block is aligned to 2 MiB and
	// rounded up to 26 MiB.
	const std::size_t size = (n + 5) * sizeof(HashSlot);
	const std::size_t align = size >= huge_page ? huge_page : 64;
	// aligned_alloc needs a size that is a multiple of the alignment, so adding align - 1 and
	// clearing the low bits rounds the size up.
	const std::size_t bytes = (size + align - 1) & ~(align - 1);
	table->memory = std::aligned_alloc(align, bytes);
	if (table->memory == nullptr) FATAL_ERROR("hash", "hash_init: cannot allocate the hash table\n");
	// madvise is only a request: if the system grants no huge pages, the table works the same.
	if (align == huge_page) madvise(table->memory, bytes, MADV_HUGEPAGE);
	table->slots = static_cast<HashSlot*>(table->memory);
	// Made empty as they are constructed: the wipe below has nothing to do.
	for (u64 i = 0; i < n + 5; ++i) new (table->slots + i) HashSlot{0, 0, MISS_WORD};
	table->mask = n - 4;
	table->clean = true;

	const int processors = options_processors_online();
	// There are 256 locks per online processor, or 256 on one; more locks make two threads less
	// likely to wait on the same one.
	const int n_locks = processors >= 2 ? 256 * processors : 256;
	table->locks = new (std::nothrow) HashLock[n_locks + 5];
	if (table->locks == nullptr) FATAL_ERROR("hash", "hash_init: cannot allocate the hash table\n");
	table->lock_mask = static_cast<u64>(n_locks - 1);
	table->n_locks = n_locks + 5;
	// With clean already true, the wipe only sets the date to 0, where it stays until the first
	// hash_new_date.
	hash_wipe(table);
}

void hash_release(HashTable* table)
{
	// free and delete[] accept null, so releasing a table whose pointers are null does nothing.
	std::free(table->memory);
	delete[] table->locks;
	table->memory = nullptr;
	table->slots = nullptr;
	table->locks = nullptr;
}

void hash_wipe(HashTable* table)
{
	if (options.info) std::fputs("< cleaning hashtable >\n", stderr);
	// When something has been written since the last wipe, this clears all n + 5 slots (mask + 9).
	if (!table->clean)
		for (u64 i = 0; i < table->mask + 9; ++i) slot_set(table->slots + i, 0, 0, MISS_WORD);
	table->date = 0;
	table->clean = true;
}

void hash_new_date(HashTable* table)
{
	// At 127 the table is wiped instead of letting the date wrap: the wipe resets the date to 0
	// and the increment makes it 1.
	if (table->date == 127) hash_wipe(table);
	++table->date;
	hash_mark_written(table);
	if (options.info) std::fprintf(stderr, "< clearing hashtable -> date = %d>\n", table->date);
}

// The slot of the board under the lock, or the slot a new position should
// replace (the first with the smallest writable level) with *found false.
// On a match the lock is held when this returns.
static HashSlot* hash_find(HashTable* table, const Board* board, u64 code, SpinLock* lock, bool* found)
{
	// The four slots are scanned without the lock, and a match is checked again under it, since
	// another thread may have replaced the slot in between.
	HashSlot* bucket = table->slots + (code & table->mask);
	HashSlot* candidate = bucket;
	for (int i = 0; i < 4; ++i) {
		HashSlot* slot = bucket + i;
		if (holds(slot, board)) {
			spin_lock(lock);
			if (holds(slot, board)) {
				*found = true;
				return slot;
			}
			spin_unlock(lock);
		}
		// The comparison is strict, so among equal levels the first slot wins. A slot that matched
		// and then failed the locked check still competes as a candidate.
		if (writable_level(slot) < writable_level(candidate)) candidate = slot;
	}
	*found = false;
	return candidate;
}

bool hash_lookup(HashTable* table, const Board* board, u64 code, HashInfo* out)
{
	SpinLock* lock = bucket_lock(table, code);
	bool found;
	HashSlot* slot = hash_find(table, board, code, lock, &found);
	// On a miss the caller still gets HASH_MISS, whose wide bounds never cut and whose moves are
	// NOMOVE.
	if (!found) {
		*out = HASH_MISS;
		return false;
	}
	HashInfo info = info_of(slot->data.load(std::memory_order_relaxed));
	// A slot already of this date is left clean: no write back to memory.
	if (info.date != table->date) {
		info.date = table->date;
		slot->data.store(word_of(info), std::memory_order_relaxed);
	}
	spin_unlock(lock);
	*out = info;
	return true;
}

static inline void push_best_move(HashInfo* info, int score, int alpha, int move)
{
	// Only a score above alpha, or -64 (the lowest score), names a move worth keeping. A new best
	// pushes the old one to second place; a repeat of the first move changes nothing.
	if ((score > alpha || score == -64) && move != info->move[0]) {
		info->move[1] = info->move[0];
		info->move[0] = static_cast<std::uint8_t>(move);
	}
}

static inline HashInfo new_record(int depth, int selectivity, int cost, int alpha, int beta, int score, int move, int date)
{
	HashInfo info;
	info.depth = static_cast<std::uint8_t>(depth);
	info.selectivity = static_cast<std::uint8_t>(selectivity);
	info.cost = static_cast<std::uint8_t>(cost);
	info.date = static_cast<std::uint8_t>(date);
	// Example with alpha 10 and beta 11: score 12 stores lower 12 and upper 64, while score 8
	// stores upper 8 and lower -64.
	info.upper = static_cast<std::int8_t>(score < beta ? score : 64);
	info.lower = static_cast<std::int8_t>(score > alpha ? score : -64);
	info.move[0] = static_cast<std::uint8_t>(score > alpha || score == -64 ? move : NOMOVE);
	info.move[1] = NOMOVE;
	return info;
}

void hash_record(HashTable* table, const Board* board, u64 code, int depth, int selectivity, int cost, int alpha,
                 int beta, int score, int move)
{
	// The mark comes before the write, so a later wipe clears this entry.
	hash_mark_written(table);
	SpinLock* lock = bucket_lock(table, code);
	bool found;
	HashSlot* slot = hash_find(table, board, code, lock, &found);
	const int date = table->date;
	// For a new position hash_find returns without the lock, so it is taken here for the write;
	// the chosen slot is overwritten whatever it holds by then.
	if (!found) {
		spin_lock(lock);
		slot_set(slot, board->player, board->opponent,
		         word_of(new_record(depth, selectivity, cost, alpha, beta, score, move, date)));
		spin_unlock(lock);
		return;
	}
	HashInfo info = info_of(slot->data.load(std::memory_order_relaxed));
	// With the same depth and selectivity, the new bounds narrow the stored ones. Otherwise the
	// stored bounds are replaced.
	if (info.depth == depth && info.selectivity == selectivity) {
		if (score < beta && score < info.upper) info.upper = static_cast<std::int8_t>(score);
		if (score > alpha && score > info.lower) info.lower = static_cast<std::int8_t>(score);
	} else {
		info.upper = static_cast<std::int8_t>(score < beta ? score : 64);
		info.lower = static_cast<std::int8_t>(score > alpha ? score : -64);
		info.depth = static_cast<std::uint8_t>(depth);
		info.selectivity = static_cast<std::uint8_t>(selectivity);
	}
	push_best_move(&info, score, alpha, move);
	// The cost kept is the largest seen.
	if (cost > info.cost) info.cost = static_cast<std::uint8_t>(cost);
	info.date = static_cast<std::uint8_t>(date);
	// Crossed bounds, such as a stored lower 12 with a new upper 8, cannot both hold, so the slot
	// keeps this result alone.
	if (info.upper < info.lower) info = new_record(depth, selectivity, cost, alpha, beta, score, move, date);
	slot->data.store(word_of(info), std::memory_order_relaxed);
	spin_unlock(lock);
}

void hash_force(HashTable* table, const Board* board, u64 code, int depth, int selectivity, int cost, int alpha,
                int beta, int score, int move)
{
	hash_mark_written(table);
	SpinLock* lock = bucket_lock(table, code);
	bool found;
	HashSlot* slot = hash_find(table, board, code, lock, &found);
	// On a match hash_find already holds the lock.
	if (!found) spin_lock(lock);
	slot_set(slot, board->player, board->opponent,
	         word_of(new_record(depth, selectivity, cost, alpha, beta, score, move, table->date)));
	spin_unlock(lock);
}

void hash_inject(HashTable* table, const Board* board, u64 code, int depth, int selectivity, int lower, int upper,
                 int move)
{
	hash_mark_written(table);
	SpinLock* lock = bucket_lock(table, code);
	bool found;
	HashSlot* slot = hash_find(table, board, code, lock, &found);
	// Date 0, the date right after a wipe, is written as 1, so the entry ranks above empty slots.
	const int date = table->date ? table->date : 1;
	if (!found) {
		const HashInfo info = {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(selectivity), 0,
		                       static_cast<std::uint8_t>(date),  static_cast<std::int8_t>(lower),
		                       static_cast<std::int8_t>(upper),  {static_cast<std::uint8_t>(move), NOMOVE}};
		spin_lock(lock);
		slot_set(slot, board->player, board->opponent, word_of(info));
		spin_unlock(lock);
		return;
	}
	HashInfo info = info_of(slot->data.load(std::memory_order_relaxed));
	if (info.depth == depth && info.selectivity == selectivity) {
		if (lower > info.lower) info.lower = static_cast<std::int8_t>(lower);
		if (upper < info.upper) info.upper = static_cast<std::int8_t>(upper);
	} else {
		info.depth = static_cast<std::uint8_t>(depth);
		info.selectivity = static_cast<std::uint8_t>(selectivity);
		info.lower = static_cast<std::int8_t>(lower);
		info.upper = static_cast<std::int8_t>(upper);
	}
	// Injected bounds always carry cost 0.
	info.cost = 0;
	info.date = static_cast<std::uint8_t>(date);
	if (move != NOMOVE) {
		// A move that is already first is copied into second place as well.
		if (move == info.move[0]) {
			info.move[1] = static_cast<std::uint8_t>(move);
		} else {
			info.move[1] = info.move[0];
			info.move[0] = static_cast<std::uint8_t>(move);
		}
	}
	slot->data.store(word_of(info), std::memory_order_relaxed);
	spin_unlock(lock);
}

void hash_drop_move(HashTable* table, const Board* board, u64 code, int move)
{
	hash_mark_written(table);
	SpinLock* lock = bucket_lock(table, code);
	bool found;
	HashSlot* slot = hash_find(table, board, code, lock, &found);
	// A miss leaves nothing to unlock: hash_find holds the lock only on a match.
	if (!found) return;
	HashInfo info = info_of(slot->data.load(std::memory_order_relaxed));
	if (move == info.move[0]) {
		info.move[0] = info.move[1];
		info.move[1] = NOMOVE;
	} else if (move == info.move[1]) {
		info.move[1] = NOMOVE;
	}
	// The lower bound is cleared along with the move, so only the upper bound is kept.
	info.lower = -64;
	slot->data.store(word_of(info), std::memory_order_relaxed);
	spin_unlock(lock);
}

bool hash_copy(const HashTable* src, HashTable* dst)
{
	// The tables must have the same mask. The loop copies mask + 9 = n + 5 slots, and dst keeps
	// its own locks.
	if (src->mask != dst->mask) return false;
	if (options.info) std::fputs("<hash copy>\n", stderr);
	for (u64 i = 0; i < src->mask + 9; ++i) {
		const HashSlot& s = src->slots[i];
		slot_set(dst->slots + i, s.player.load(std::memory_order_relaxed), s.opponent.load(std::memory_order_relaxed),
		         s.data.load(std::memory_order_relaxed));
	}
	dst->date = src->date;
	dst->clean.store(src->clean.load(std::memory_order_relaxed), std::memory_order_relaxed);
	return true;
}
