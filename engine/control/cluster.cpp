#include "engine/control/cluster.h"

#ifdef VEXO_MPI

#include <mpi.h>

#include <cstdlib>

// A process started by an MPI launcher finds its rank in its environment.
// One started by hand is the whole job: it skips MPI's own start-up, a
// third of a second spent on every command.
static bool launched_by_mpi()
{
	for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK"})
		if (std::getenv(name)) return true;
	return false;
}

Cluster cluster_start(int* argc, char*** argv)
{
	Cluster c;
	if (!launched_by_mpi()) return c;
	// The engine's book commands run on whichever thread reads the commands;
	// they never overlap.
	int provided = 0;
	MPI_Init_thread(argc, argv, MPI_THREAD_SERIALIZED, &provided);
	MPI_Comm_rank(MPI_COMM_WORLD, &c.rank);
	MPI_Comm_size(MPI_COMM_WORLD, &c.size);
	return c;
}

void cluster_end()
{
	int started = 0, ended = 0;
	MPI_Initialized(&started);
	MPI_Finalized(&ended);
	if (started && !ended) MPI_Finalize();
}

#else

Cluster cluster_start(int*, char***)
{
	return {};
}

void cluster_end() {}

#endif
