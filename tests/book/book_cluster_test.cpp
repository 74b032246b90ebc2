// Book building across the ranks of an MPI job on this machine: the book
// is the one-process book, and a job that loses a worker ends with a
// message and leaves a side file the rerun finishes from.
#include "tests/support/engine_process.h"
#include "tests/support/mpi_job.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

// Small tables: every leaf search wipes them. The commands end with the
// input, not with "quit": a quit read while a command runs stops it, and
// mpirun may pass the lines on while the first one runs.
std::vector<std::string> engine(const std::string& book)
{
	return {VEXO_PROGRAM, "-q", "-n", "1", "-h", "16", "-book-file", book};
}

class BookCluster : public testing::Test {
protected:
	void SetUp() override
	{
		launcher = mpi_launcher();
		if (!launcher.missing.empty()) GTEST_SKIP() << launcher.missing;
		dir = make_temp_directory();
	}

	// The book's text export after `commands`, run by one process.
	std::string one_process(const std::string& commands)
	{
		const std::vector<std::string> command = engine(dir + "/one.dat");
		const ProgramResult r = run_program(command[0], {command.begin() + 1, command.end()}, dir,
		                                    commands + "book export " + dir + "/one.txt\n");
		EXPECT_EQ(r.status, 0) << r.err;
		return read_file(dir + "/one.txt");
	}

	MpiLauncher launcher;
	std::string dir;
};

TEST_F(BookCluster, EveryBuildingCommandGivesTheOneProcessBook)
{
	const std::string commands = "book new 6 14\nbook deviate 4 6\nbook enhance 2 4\nbook play\nbook correct\n";
	const std::string expected = one_process(commands);
	ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 300) << "a book of a few hundred positions";

	const ProgramResult r = run_mpi_job(launcher, 3, engine(dir + "/many.dat"), commands + "book export " + dir + "/many.txt\n");
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("Book deviate 4 6...finished"), std::string::npos) << r.out;
	EXPECT_EQ(read_file(dir + "/many.txt"), expected);
}

TEST_F(BookCluster, AKilledWorkerEndsTheJobAndTheRerunFromTheSideFileFinishesIt)
{
	const std::string expected = one_process("book new 6 14\nbook deviate 4 6\n");

	const std::string book = dir + "/k.dat", side = book + ".dev";
	EngineProcess job(mpi_job(launcher, 3, engine(book)), dir);
	job.send("book new 6 14");
	job.send("book deviate 4 6");
	// Each round of deviate that adds positions ends with a save of the side
	// file.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!std::filesystem::exists(side) && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	const pid_t worker = mpi_rank_process(1, VEXO_PROGRAM, book);
	ASSERT_GT(worker, 0) << "rank 1 not found";
	::kill(worker, SIGKILL);
	EXPECT_NE(job.quit(30000), 0) << "the job goes on without its worker";
	EXPECT_NE(job.errors().find("signal 9"), std::string::npos) << job.errors();

	// The side file is a sound book, and deviate started again from it ends
	// where the uninterrupted run ended.
	std::filesystem::rename(side, dir + "/r.dat");
	const ProgramResult rerun =
	    run_mpi_job(launcher, 3, engine(dir + "/r.dat"), "book deviate 4 6\nbook export " + dir + "/r.txt\n");
	ASSERT_EQ(rerun.status, 0) << rerun.err;
	EXPECT_EQ(rerun.err.find("cannot"), std::string::npos) << rerun.err;
	EXPECT_EQ(read_file(dir + "/r.txt"), expected) << rerun.out.substr(0, 2000);
}

} // namespace
