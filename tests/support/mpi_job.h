// Jobs of several MPI ranks on this machine, for the tests of the programs
// that spread their searches over mpirun's ranks.
#pragma once

#include "tests/test_support.h"

#include <sys/types.h>

#include <string>
#include <vector>

// mpirun's path, or the reason the tests cannot start jobs here (no MPI in
// the build, no mpirun, or one that cannot start processes).
struct MpiLauncher {
	std::string mpirun;
	std::string missing;
};
MpiLauncher mpi_launcher();

// mpirun -np n --oversubscribe, then the command.
std::vector<std::string> mpi_job(const MpiLauncher& launcher, int n, const std::vector<std::string>& command);
ProgramResult run_mpi_job(const MpiLauncher& launcher, int n, const std::vector<std::string>& command, const std::string& input = "");

// The process of rank `rank` of a running job whose command line holds
// `program` and `marker`, or -1.
pid_t mpi_rank_process(int rank, const std::string& program, const std::string& marker);
