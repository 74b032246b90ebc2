// A set of fixed-size records spread over 2^n buckets, each a growable
// array. Used by the position and shape counters and by the move hash.
#pragma once

#include "engine/control/report.h"

#include <cstdlib>
#include <cstring>

template <typename Record>
struct BucketSet {
	struct Bucket {
		Record* items;
		int n;
		int capacity;
	};
	Bucket* bucket;
	unsigned long long mask;
	const char* module;
	const char* append_name; // reported when an array cannot grow
};

template <typename Record>
void bucketset_init(BucketSet<Record>* set, int n_bits, const char* module, const char* init_name, const char* append_name)
{
	const unsigned long long size = 1ULL << n_bits;
	set->bucket = static_cast<typename BucketSet<Record>::Bucket*>(std::calloc(size, sizeof *set->bucket));
	if (set->bucket == nullptr) report_fatal(module, init_name, __LINE__, "Cannot re-allocate board array.\n");
	set->mask = size - 1;
	set->module = module;
	set->append_name = append_name;
}

template <typename Record>
void bucketset_free(BucketSet<Record>* set)
{
	for (unsigned long long i = 0; i <= set->mask; ++i) std::free(set->bucket[i].items);
	std::free(set->bucket);
	set->bucket = nullptr;
}

template <typename Record>
bool bucketset_contains(const BucketSet<Record>* set, const Record* record, unsigned long long h)
{
	const auto& b = set->bucket[h & set->mask];
	for (int i = 0; i < b.n; ++i)
		if (std::memcmp(&b.items[i], record, sizeof(Record)) == 0) return true;
	return false;
}

// Adds the record to bucket `h & mask` unless an equal one (byte for byte)
// is there; true when it was new.
template <typename Record>
bool bucketset_add(BucketSet<Record>* set, const Record* record, unsigned long long h)
{
	auto& b = set->bucket[h & set->mask];
	for (int i = 0; i < b.n; ++i)
		if (std::memcmp(&b.items[i], record, sizeof(Record)) == 0) return false;
	if (b.n == b.capacity) {
		auto* grown = static_cast<Record*>(std::realloc(b.items, (b.capacity + 1) * sizeof(Record)));
		if (grown == nullptr) report_fatal(set->module, set->append_name, __LINE__, "Cannot re-allocate board array.\n");
		b.items = grown;
		++b.capacity;
	}
	b.items[b.n++] = *record;
	return true;
}
