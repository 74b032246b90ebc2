// Programs with a window (xboard, quarry) run on a virtual X display.
#pragma once

#include <string>
#include <vector>

// The command line that runs `program` (its words) under xvfb-run with a
// screen of 1024×768, killed after `seconds`; empty when xvfb-run is not
// installed. Two tests starting at once must not race for one display:
// each looks for a free one from a number of its own.
std::vector<std::string> xvfb_command(const std::vector<std::string>& program, int seconds);
