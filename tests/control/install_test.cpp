// The programs as installed on a system, and the x86-64-v3 build on a
// processor that lacks its instructions.
#include "tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

const std::string PROGRAM = VEXO_PROGRAM;

ProgramResult shell(const std::string& command)
{
	return run_program("/bin/sh", {"-c", command});
}

std::set<std::string> files_under(const std::string& root)
{
	std::set<std::string> files;
	for (const auto& entry : fs::recursive_directory_iterator(root))
		if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
	return files;
}

TEST(Install, InstalledEngineRunsFromAnyFolderAndHasItsManualPage)
{
	const std::string prefix = make_temp_directory() + "/prefix";
	const ProgramResult install = shell("cmake --install " VEXO_BUILD_DIR " --prefix " + prefix);
	ASSERT_EQ(install.status, 0) << install.out << install.err;
	const std::set<std::string> files = files_under(prefix);
	for (const char* file : {"bin/vexo", "bin/vexo-generic", "share/vexo/eval.dat", "share/man/man1/vexo.1"})
		EXPECT_EQ(files.count(file), 1u) << file;

	const std::string program = prefix + "/bin/" + fs::path(PROGRAM).filename().string();
	const ProgramResult solve = shell("cd / && exec " + program + " -solve " VEXO_TEST_DATA "/ffo40.obf -l 60 -n 1");
	EXPECT_EQ(solve.status, 0) << solve.err;
	EXPECT_NE(solve.out.find("1 positions; 0 erroneous move; 0 erroneous score;"), std::string::npos) << solve.out;

	const ProgramResult manual = shell("MANWIDTH=80 man -P cat -l " + prefix + "/share/man/man1/vexo.1");
	EXPECT_EQ(manual.status, 0) << manual.err;
	for (const char* section : {"NAME", "SYNOPSIS", "PROTOCOLS", "OPTIONS", "FILES", "EXAMPLES"})
		EXPECT_NE(manual.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;

	// A staged install (for packaging) puts the same files under the
	// staging folder and the default prefix.
	const std::string stage = make_temp_directory();
	const ProgramResult staged = shell("DESTDIR=" + stage + " cmake --install " VEXO_BUILD_DIR);
	ASSERT_EQ(staged.status, 0) << staged.err;
	EXPECT_EQ(files_under(stage + "/usr/local"), files);
}

// A processor without AVX2 is pretended: the v3 build hands over to the
// portable one beside it, or says which build to use when it is missing.
TEST(Install, ProcessorWithoutAvx2RunsThePortableBuild)
{
	const std::string dir = make_temp_directory();
	fs::copy_file(VEXO_BUILD_DIR "/vexo", dir + "/vexo");
	const ProgramResult alone = shell("VEXO_PRETEND_NO_AVX2=1 " + dir + "/vexo -v");
	EXPECT_EQ(alone.status, 1);
	EXPECT_EQ(alone.out, "");
	EXPECT_EQ(alone.err, "vexo: this processor lacks AVX2, BMI2 or LZCNT (x86-64-v3); run vexo-generic, the build for any x86-64 processor\n");

	std::ofstream(dir + "/vexo-generic") << "#!/bin/sh\necho \"portable build: $*\"\n";
	fs::permissions(dir + "/vexo-generic", fs::perms::owner_all);
	const ProgramResult handed = shell("VEXO_PRETEND_NO_AVX2=1 " + dir + "/vexo -l 5 'two words'");
	EXPECT_EQ(handed.status, 0) << handed.err;
	EXPECT_EQ(handed.out, "portable build: -l 5 two words\n");

	fs::copy_file(VEXO_BUILD_DIR "/vexo-generic", dir + "/vexo-generic", fs::copy_options::overwrite_existing);
	const ProgramResult real = shell("VEXO_PRETEND_NO_AVX2=1 " + dir + "/vexo -count games 3 -eval-file " VEXO_DATA_DIR "/eval.dat");
	EXPECT_EQ(real.status, 0) << real.err;
	EXPECT_NE(real.out.find("Total           73"), std::string::npos) << real.out;
}

} // namespace
