// The book's leaf searches spread over the ranks of an MPI job: rank 0
// keeps the book and runs the commands, the other ranks answer its leaf
// searches, each with a search of its own (and its n-tasks threads). The
// building commands tell the workers the searches they will ask for next,
// so that the workers stay busy while rank 0 applies the answers in the
// order one process would: the book comes out the same.
#pragma once

#include "engine/book/book_leaf.h"
#include "engine/control/cluster.h"

// Every rank calls it once the engine is set up. Rank 0 returns true at
// once; a worker answers searches until rank 0 ends the job, then returns
// false.
bool book_cluster_start(const Cluster& cluster);
// Rank 0, at its end: waits for the searches still out, then ends the
// workers.
void book_cluster_end();
// True on rank 0 of a job with workers.
bool book_cluster_active();
// A search the book will ask for soon: sent to a free worker ahead of need.
void book_cluster_expect(const LeafQuery& query);
// The answer to a search, waited for.
Link book_cluster_search(const LeafQuery& query);
// Drops the searches expected but never asked for (the book changed under
// them), with the answers of those still out when they come back.
void book_cluster_forget();
// The number of searches the workers can run at once.
int book_cluster_width();
