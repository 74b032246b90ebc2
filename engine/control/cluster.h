// The ranks of an MPI job (mpirun, srun): rank 0 does a job's bookkeeping,
// every other rank searches for it. Built without MPI, or started by hand,
// a process is a job of one rank.
#pragma once

struct Cluster {
	int rank = 0;
	int size = 1;
};

// MPI's start and end where the build has it and a launcher started the
// process; every rank calls both. MPI is called from one thread at a time.
Cluster cluster_start(int* argc, char*** argv);
void cluster_end();
