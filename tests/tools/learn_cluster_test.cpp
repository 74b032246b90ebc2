// Labelling across the ranks of an MPI job on this machine: the files are
// those of the one-process run, byte for byte, and a job that loses a
// worker ends with a message and leaves a file the rerun finishes.
#include "tests/support/engine_process.h"
#include "tests/support/mpi_job.h"
#include "tests/test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

const std::string LEARN = VEXO_LEARN;
const std::string WEIGHTS = VEXO_DATA_DIR "/eval.dat";

class LearnCluster : public testing::Test {
protected:
	void SetUp() override
	{
		// The tests are skipped when no MPI launcher is found, with the reason the launcher gives.
		launcher = mpi_launcher();
		if (!launcher.missing.empty()) GTEST_SKIP() << launcher.missing;
		dir = make_temp_directory();
		// Positions of a few self-play games, all phases.
		ASSERT_EQ(run_program(LEARN, {"selfplay", WEIGHTS, dir + "/games.wtb", "12", "2"}).status, 0);
		// p.bin holds the positions extracted from the self-play games and is the input of every
		// job below.
		ASSERT_EQ(run_program(LEARN, {"extract", dir + "/p.bin", dir + "/games.wtb"}).status, 0);
	}

	// Only builds the launch line, for a job the test must interrupt while it runs; run_ranks runs
	// a job to its end.
	std::vector<std::string> ranks(int n, const std::vector<std::string>& args)
	{
		std::vector<std::string> command = {LEARN};
		command.insert(command.end(), args.begin(), args.end());
		return mpi_job(launcher, n, command);
	}

	ProgramResult run_ranks(int n, const std::vector<std::string>& args)
	{
		std::vector<std::string> command = {LEARN};
		command.insert(command.end(), args.begin(), args.end());
		return run_mpi_job(launcher, n, command);
	}

	MpiLauncher launcher;
	std::string dir;
};

TEST_F(LearnCluster, LabelsAreThoseOfTheOneProcessRun)
{
	const std::vector<std::vector<std::string>> jobs = {
	    {"label", WEIGHTS, dir + "/p.bin", "OUT", "12", "--batch", "16"},
	    {"bootstrap", WEIGHTS, dir + "/p.bin", "OUT", "4", "13", "40", "--batch", "16", "--shard", "1/2"},
	};
	for (const auto& job : jobs) {
		// The same arguments run once as a single process and once across 3 ranks, differing only
		// in the output file at index 3.
		std::vector<std::string> one = job, many = job;
		one[3] = dir + "/one.bin";
		many[3] = dir + "/many.bin";
		const ProgramResult a = run_program(LEARN, one);
		ASSERT_EQ(a.status, 0) << a.err;
		const ProgramResult b = run_ranks(3, many);
		ASSERT_EQ(b.status, 0) << b.err;
		// 3 ranks give 2 workers, so one rank works as the coordinator.
		EXPECT_NE(b.out.find("; 2 workers, "), std::string::npos) << b.out;
		EXPECT_NE(b.out.find(" us a batch at the coordinator"), std::string::npos) << b.out;
		// At least 50 records of 24 bytes, so the byte comparison is not between two empty files.
		EXPECT_GT(std::filesystem::file_size(dir + "/one.bin"), 24u * 50) << job[0];
		EXPECT_EQ(read_file(dir + "/many.bin"), read_file(dir + "/one.bin")) << job[0];
		std::filesystem::remove(dir + "/one.bin");
		std::filesystem::remove(dir + "/many.bin");
	}
	// The other commands are one process's work.
	const ProgramResult merge = run_ranks(2, {"merge", dir + "/p.bin", dir + "/m.bin", "8", dir + "/p.bin"});
	EXPECT_NE(merge.status, 0);
	// merge is refused across ranks with a message naming the two commands that are allowed.
	EXPECT_NE(merge.err.find("only label and bootstrap run across MPI ranks"), std::string::npos) << merge.err;
}

TEST_F(LearnCluster, AKilledWorkerEndsTheJobAndTheRerunFinishesIt)
{
	const std::string out = dir + "/b.bin";
	const std::vector<std::string> job = {"bootstrap", WEIGHTS, dir + "/p.bin", out, "6", "16", "44", "--batch", "2"};
	std::vector<std::string> one = job;
	one[3] = dir + "/one.bin";
	// The single-process file is the full result that the rerun job must match.
	ASSERT_EQ(run_program(LEARN, one).status, 0);

	EngineProcess mpi(ranks(3, job), dir);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	// Waits until the job has written something, so the worker is killed with part of the file
	// done.
	while ((!std::filesystem::exists(out) || std::filesystem::file_size(out) == 0) && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	const pid_t worker = mpi_rank_process(1, "vexo-learn", out);
	ASSERT_GT(worker, 0) << "rank 1 not found";
	::kill(worker, SIGKILL);
	// Killing one worker must make the whole job exit with a failure within 30 seconds.
	EXPECT_NE(mpi.quit(30000), 0) << "the job goes on without its worker";
	EXPECT_NE(mpi.errors().find("signal 9"), std::string::npos) << mpi.errors();
	const auto left = std::filesystem::file_size(out);
	EXPECT_LT(left, std::filesystem::file_size(dir + "/one.bin")) << "killed before the end";

	const ProgramResult rerun = run_ranks(3, job);
	ASSERT_EQ(rerun.status, 0) << rerun.err;
	// The rerun counts the records already written, one per 24 bytes, as scored earlier, and
	// finishes the file to match the single-process run.
	EXPECT_NE(rerun.out.find(std::to_string(left / 24) + " scored earlier"), std::string::npos) << rerun.out;
	EXPECT_EQ(read_file(out), read_file(dir + "/one.bin"));
}

} // namespace
