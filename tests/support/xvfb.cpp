/*
 * Builds the command line that runs a program under timeout and xvfb-run, taking the first display
 * number to try from the pid, from 100 to 899.
 */
#include "tests/support/xvfb.h"

#include "tests/test_support.h"

#include <unistd.h>

std::vector<std::string> xvfb_command(const std::vector<std::string>& program, int seconds)
{
	const std::string xvfb_run = find_program("xvfb-run");
	if (xvfb_run.empty()) return {};
	std::vector<std::string> command = {"/usr/bin/timeout", std::to_string(seconds), xvfb_run, "-a", "-n", std::to_string(100 + getpid() % 800),
	                                    "-s", "-screen 0 1024x768x24"};
	command.insert(command.end(), program.begin(), program.end());
	return command;
}
