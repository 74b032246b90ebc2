#include "engine/control/report.h"
#include "tests/test_support.h"

#include <cerrno>

namespace {

// Checks the exact form of error and warning lines, including how errno is shown and then cleared.
TEST(Report, ErrorAndWarningForms)
{
	errno = 0;
	// With errno at 0 the header line carries no system error.
	EXPECT_EQ(capture_stderr([] { report_error("base", "base_load", 12, "Cannot open %s\n", "x.wtb"); }),
	          "\nERROR: base : base_load : 12 :\nCannot open x.wtb\n");
	errno = ENOENT;
	// With errno set, its number and message are added to the header.
	EXPECT_EQ(capture_stderr([] { report_error("base", "base_load", 12, "Cannot open %s\n", "x.wtb"); }),
	          "\nERROR: base : base_load : 12 : error #2 : No such file or directory\nCannot open x.wtb\n");
	EXPECT_EQ(errno, 0) << "the system error is reported once";
	EXPECT_EQ(capture_stderr([] { report_warning("board_set: bad string input\n"); }), "\nWARNING: board_set: bad string input\n");
}

TEST(ReportDeathTest, FatalEndsTheProgram)
{
	errno = ENOMEM;
	// report_fatal must end the process with status 1 after printing its message; errno 12 is
	// shown with its message.
	EXPECT_EXIT(report_fatal("main", "main", 7, "Cannot allocate a user interface.\n"), testing::ExitedWithCode(1),
	            "\nFATAL ERROR: main : main : 7 : \terror #12 : Cannot allocate memory\nCannot allocate a user interface.\n");
	errno = 0;
}

} // namespace
