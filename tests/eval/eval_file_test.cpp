/*
 * Exercises the evaluation weight file end to end. eval_file_write produces files in native or
 * swapped byte order, eval_load reads them into tables and returns a status for each kind of
 * failure, and eval_open loads the process-wide table once and ends the program with a message on
 * failure. The fixture writes one native file from seeded random weights, which each test reads,
 * corrupts or truncates. The last tests run the engine and the file tool as child programs to
 * check weight lookup paths, reproducible knowledge weights and the text table command.
 */
#include "engine/control/options.h"
#include "engine/eval/eval.h"
#include "tests/test_support.h"
#include "tools/eval_file/eval_file_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::string read_bytes(const std::string& path)
{
	// A missing file yields an empty string.
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes)
{
	// The temporary stream is flushed and closed at the end of the statement.
	std::ofstream(path, std::ios::binary) << bytes;
}

using Table = std::unique_ptr<EvalWeightTable, decltype(&std::free)>;

Table load(const std::string& path, EvalLoadStatus expected)
{
	// t starts null, so the returned Table is empty unless eval_load stores a table. The three
	// version numbers are not checked here.
	EvalWeightTable* t = nullptr;
	std::uint32_t version[3];
	EXPECT_EQ(eval_load(path.c_str(), &t, version), expected) << path;
	return Table(t, &std::free);
}

bool same_tables(const Table& a, const Table& b)
{
	// Compares two consecutive tables, indexed as t[0] and t[1] in the table command test; an
	// empty Table never matches.
	return a && b && std::memcmp(a.get(), b.get(), 2 * sizeof(EvalWeightTable)) == 0;
}

class EvalFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Each test gets a fresh directory, and seed 9 makes the weights the same in every run.
		// Version 3.1.4 is the one the info message test expects.
		dir = make_temp_directory();
		weights = eval_weights_zero();
		Random r;
		random_seed(&r, 9);
		for (auto& row : weights.row)
			for (auto& v : row) v = static_cast<std::int16_t>(random_get(&r));
		weights.version[0] = 3, weights.version[1] = 1, weights.version[2] = 4;
		native = dir + "/native.dat";
		// false asks for native byte order.
		ASSERT_TRUE(eval_file_write(native, weights, false));
	}
	std::string dir, native;
	EvalWeights weights;
};

TEST_F(EvalFileTest, BothByteOrdersLoadTheSameTable)
{
	const std::string foreign = dir + "/foreign.dat";
	ASSERT_TRUE(eval_file_write(foreign, weights, true));
	// The size depends only on the layout, not on the weight values.
	EXPECT_EQ(read_bytes(native).size(), 13952436u);
	EXPECT_EQ(read_bytes(native).substr(0, 8), "OXEVLAVE");
	// The foreign file starts with the same two four-byte magic words, each with its bytes
	// reversed.
	EXPECT_EQ(read_bytes(foreign).substr(0, 8), "VEXOEVAL");
	const Table a = load(native, EVAL_LOADED), b = load(foreign, EVAL_LOADED);
	EXPECT_TRUE(same_tables(a, b));
	// Every entry is its configuration's weight, or the mean of its mirror pair.
	const EvalGroup& line = eval_group[6];
	// Entry 5 of group 6 and its mirror load as one value, the mean of their two written weights
	// rounded by lround, with halves away from zero.
	const double mean = (weights.row[20][line.row_offset + 5] + weights.row[20][line.row_offset + eval_group_mirror(6, 5)]) / 2.0;
	EXPECT_EQ((*a)[20][line.row_offset + 5], std::lround(mean));
}

TEST_F(EvalFileTest, OneMagicWordIsEnough)
{
	// A file is still accepted when either magic word is intact. It is refused only when both are
	// replaced, and extra bytes after the weights are ignored.
	const Table reference = load(native, EVAL_LOADED);
	std::string bytes = read_bytes(native);
	bytes.replace(0, 4, "junk");
	write_bytes(dir + "/first.dat", bytes);
	EXPECT_TRUE(same_tables(load(dir + "/first.dat", EVAL_LOADED), reference));

	bytes = read_bytes(native);
	bytes.replace(4, 4, "junk");
	write_bytes(dir + "/second.dat", bytes);
	EXPECT_TRUE(same_tables(load(dir + "/second.dat", EVAL_LOADED), reference));

	// bytes still has its second word replaced, so now neither word is intact.
	bytes.replace(0, 4, "junk");
	write_bytes(dir + "/neither.dat", bytes);
	load(dir + "/neither.dat", EVAL_NOT_A_WEIGHT_FILE);

	write_bytes(dir + "/trailing.dat", read_bytes(native) + "extra bytes");
	EXPECT_TRUE(same_tables(load(dir + "/trailing.dat", EVAL_LOADED), reference));
}

TEST_F(EvalFileTest, TruncatedFilesFailWhereTheyEnd)
{
	const std::string bytes = read_bytes(native);
	// The status reflects where the data stops: under 8 bytes there is no magic, up to 27 the
	// version block is incomplete, and from 28 bytes on the weights are short.
	const struct {
		size_t size;
		EvalLoadStatus status;
	} cases[] = {{0, EVAL_NOT_A_WEIGHT_FILE}, {7, EVAL_NOT_A_WEIGHT_FILE}, {8, EVAL_NO_VERSION}, {27, EVAL_NO_VERSION},
	             {28, EVAL_SHORT_WEIGHTS},    {bytes.size() - 1, EVAL_SHORT_WEIGHTS}, {bytes.size() - 228728 + 10, EVAL_SHORT_WEIGHTS}};
	for (const auto& c : cases) {
		const std::string path = dir + "/cut" + std::to_string(c.size) + ".dat";
		write_bytes(path, bytes.substr(0, c.size));
		load(path, c.status);
	}
	load(dir + "/missing.dat", EVAL_CANNOT_OPEN);
}

TEST_F(EvalFileTest, FailuresEndTheProgramWithTheirMessages)
{
	// Closing first leaves no table loaded, so each eval_open really reads its file. EXPECT_EXIT
	// runs each call in a child process and matches stderr against the pattern.
	eval_close();
	const std::string bytes = read_bytes(native);
	write_bytes(dir + "/cut.dat", bytes.substr(0, bytes.size() - 1000));
	write_bytes(dir + "/text.dat", "not a weight file at all, just some text");
	write_bytes(dir + "/header.dat", bytes.substr(0, 20));
	EXPECT_EXIT(eval_open((dir + "/cut.dat").c_str()), testing::ExitedWithCode(1),
	            "FATAL ERROR: eval : eval_open : [0-9]+ : \nCannot read evaluation weight from .*/cut.dat\n");
	EXPECT_EXIT(eval_open((dir + "/text.dat").c_str()), testing::ExitedWithCode(1), "\n.*/text.dat is not an Vexo evaluation file\n");
	EXPECT_EXIT(eval_open((dir + "/header.dat").c_str()), testing::ExitedWithCode(1), "Cannot read version info from .*/header.dat\n");
	EXPECT_EXIT(eval_open((dir + "/none.dat").c_str()), testing::ExitedWithCode(1), "^Cannot open .*/none.dat$");
}

TEST_F(EvalFileTest, LoadsOncePerProcess)
{
	eval_close();
	// With info on, the first load reports its version. The second call, with a missing path,
	// prints nothing and does not exit, because an already loaded table is kept.
	options.info = true;
	EXPECT_EQ(capture_stderr([&] { eval_open(native.c_str()); }), "<Evaluation function weights version 3.1.4 loaded>\n");
	EXPECT_EQ(capture_stderr([&] { eval_open((dir + "/none.dat").c_str()); }), "");
	options.info = false;
	eval_close();
}

TEST(EvalProgram, MissingWeightFileEndsWithStatusOne)
{
	// A relative path that is not found is reported with every place tried, in order: as given,
	// the data folder beside the executable, the parent's data folder, and the parent's share
	// folder holding the bare file name.
	const ProgramResult r = run_program(VEXO_PROGRAM, {"-count", "games", "1", "-eval-file", "data/none.dat"});
	EXPECT_EQ(r.status, 1);
	const std::string program = VEXO_PROGRAM;
	const std::string folder = program.substr(0, program.rfind('/'));
	const std::string parent = folder.substr(0, folder.rfind('/'));
	EXPECT_EQ(r.err, "Cannot open data/none.dat (looked in data/none.dat, " + folder + "/data/none.dat, " + parent + "/data/none.dat, " +
	                     parent + "/share/vexo/none.dat)\n");
	EXPECT_EQ(r.out, "");
}

// Graphical programs and servers start the engine from folders of their
// own: the shipped weights are found beside the executable.
TEST(EvalProgram, WeightsFoundFromAnyWorkingDirectory)
{
	// Without -eval-file the program must find its weights relative to its own location.
	const ProgramResult r = run_program(VEXO_PROGRAM, {"-count", "games", "2"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("Total"), std::string::npos) << r.out;
}

// The knowledge command writes the same file every time, in the format of
// the shipped (trained) weights.
TEST(EvalProgram, KnowledgeWeightsAreReproducible)
{
	const std::string dir = make_temp_directory();
	for (const char* name : {"/a.dat", "/b.dat"}) {
		const ProgramResult r = run_program(VEXO_EVALFILE, {"knowledge", dir + name});
		ASSERT_EQ(r.status, 0) << r.err;
	}
	EXPECT_TRUE(read_bytes(dir + "/a.dat") == read_bytes(dir + "/b.dat"));
	EXPECT_EQ(read_bytes(dir + "/a.dat").size(), read_bytes(VEXO_DATA_DIR "/eval.dat").size());
}

TEST(EvalProgram, TableCommandReadsTextWeights)
{
	const std::string dir = make_temp_directory();
	// The first file sets 640 for one corner configuration at stages 10 to 20 and a bias at stage
	// 60. The second gives four digits for a nine-square group and must be refused with its file
	// name and line.
	std::ofstream(dir + "/w.txt") << "# corner owned from stage 10 to 20\n10-20 corner3x3 022222222 640\n60 bias - 128\n";
	std::ofstream(dir + "/bad.txt") << "10 corner3x3 0222 640\n";
	EXPECT_EQ(run_program(VEXO_EVALFILE, {"table", dir + "/w.txt", dir + "/w.dat", "--foreign-order"}).status, 0);
	EvalWeightTable* t = nullptr;
	std::uint32_t version[3];
	ASSERT_EQ(eval_load((dir + "/w.dat").c_str(), &t, version), EVAL_LOADED);
	// Sum of 2*3^k for k from 0 to 7, which is 6560.
	const int config = 2 * (19683 / 3 - 1) / 2; // 022222222 in base 3
	// Stage 15 lies inside the range, stage 9 stays zero, and the bias lands in the last row entry
	// of the second table, even though the file was written in foreign order.
	EXPECT_EQ(t[0][15][config], 640);
	EXPECT_EQ(t[0][9][config], 0);
	EXPECT_EQ(t[1][60][EVAL_ROW_SIZE - 1], 128);
	std::free(t);
	const ProgramResult bad = run_program(VEXO_EVALFILE, {"table", dir + "/bad.txt", dir + "/bad.dat"});
	EXPECT_EQ(bad.status, 1);
	EXPECT_NE(bad.err.find("bad.txt:1: group corner3x3 needs 9 digits"), std::string::npos) << bad.err;
}

} // namespace
