// Labelling spread over the ranks of an MPI job (mpirun, srun): rank 0
// keeps the files and hands out batches of positions, every other rank
// scores them with a search of its own. Built without MPI, a run is one
// rank.
#pragma once

#include "engine/control/cluster.h"
#include "tools/learn/label.h"

// label_positions across the job's ranks: the same output file, record for
// record, as the one-process run, written by rank 0 in the same order as
// batches come back, and resumable the same way; `work.batch` positions go
// to a worker at a time. The report adds the coordinator's own time per
// batch, the figure that bounds how many workers it can serve.
bool label_positions_cluster(const Cluster& cluster, const std::string& in, const std::string& out, const LabelWork& work,
                             std::string* report);
