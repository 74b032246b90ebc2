/*
 * Prepares and runs local MPI jobs through mpirun. mpi_launcher finds mpirun and sets Open MPI
 * variables in this process's environment so that later jobs inherit them. It then runs a two-rank
 * probe, and its missing text stays empty only when the probe succeeds. mpi_rank_process finds the
 * pid of one rank of a running job by scanning /proc.
 */
#include "tests/support/mpi_job.h"

#include <cstdlib>
#include <filesystem>

MpiLauncher mpi_launcher()
{
	MpiLauncher l;
#ifndef VEXO_MPI
	l.missing = "built without MPI (cmake -DVEXO_MPI=ON)";
	return l;
#endif
	l.mpirun = find_program("mpirun");
	if (l.mpirun.empty()) {
		l.missing = "no mpirun (Debian package openmpi-bin)";
		return l;
	}
	// Open MPI refuses to start as root unless told that it is meant; its
	// single-copy transport needs a right containers often withhold.
	setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
	setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
	setenv("OMPI_MCA_btl_vader_single_copy_mechanism", "none", 1);
	// --oversubscribe lets two ranks start even where mpirun counts fewer slots than that.
	const ProgramResult probe = run_program(l.mpirun, {"-np", "2", "--oversubscribe", "true"});
	if (probe.status != 0) l.missing = "mpirun cannot start processes on this machine: " + probe.err;
	return l;
}

std::vector<std::string> mpi_job(const MpiLauncher& launcher, int n, const std::vector<std::string>& command)
{
	std::vector<std::string> job = {launcher.mpirun, "-np", std::to_string(n), "--oversubscribe"};
	job.insert(job.end(), command.begin(), command.end());
	return job;
}

ProgramResult run_mpi_job(const MpiLauncher& launcher, int n, const std::vector<std::string>& command, const std::string& input)
{
	const std::vector<std::string> job = mpi_job(launcher, n, command);
	return run_program(job[0], std::vector<std::string>(job.begin() + 1, job.end()), "", input);
}

pid_t mpi_rank_process(int rank, const std::string& program, const std::string& marker)
{
	const std::string wanted = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
	for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
		const std::string name = entry.path().filename();
		// Only the numeric entries of /proc are processes.
		if (name.find_first_not_of("0123456789") != std::string::npos) continue;
		const std::string cmdline = read_file(entry.path() / "cmdline"), environ = read_file(entry.path() / "environ");
		if (cmdline.find(marker) == std::string::npos || cmdline.find(program) == std::string::npos) continue;
		// environ holds NUL-separated entries; wanted is compared together with its trailing NUL,
		// so rank 1 does not match OMPI_COMM_WORLD_RANK=12.
		for (size_t at = 0; at < environ.size(); at = environ.find('\0', at) + 1) {
			if (environ.compare(at, wanted.size() + 1, wanted + '\0') == 0) return static_cast<pid_t>(std::stol(name));
			// Without this break, a find that returns npos would wrap at back to 0 and rescan
			// forever.
			if (environ.find('\0', at) == std::string::npos) break;
		}
	}
	return -1;
}
