// A spin lock for short critical sections: table slots, search state.
#pragma once

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

struct SpinLock {
	std::atomic<bool> locked{false};
};

static inline void spin_lock(SpinLock* l)
{
	// Test before test-and-set: waiters spin on a shared read, not on writes.
	while (l->locked.exchange(true, std::memory_order_acquire))
		while (l->locked.load(std::memory_order_relaxed)) _mm_pause();
}

static inline void spin_unlock(SpinLock* l)
{
	l->locked.store(false, std::memory_order_release);
}
