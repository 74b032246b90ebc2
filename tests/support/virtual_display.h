// A virtual X display that lives as long as the test: programs with windows
// are started on it, driven with xdotool and looked at through screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct Screenshot {
	int width = 0;
	int height = 0;
	std::vector<std::uint8_t> rgb; // rows from the top, 3 bytes a pixel

	bool empty() const { return rgb.empty(); }
	const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

class VirtualDisplay {
public:
	// Starts Xvfb through xvfb-run in `directory`; `ready()` is false when
	// xvfb-run is missing or the display did not come up.
	explicit VirtualDisplay(const std::string& directory);
	~VirtualDisplay();
	VirtualDisplay(const VirtualDisplay&) = delete;
	VirtualDisplay& operator=(const VirtualDisplay&) = delete;

	bool ready() const { return !display_.empty(); }
	// The environment words ("NAME=value") a program needs on this display.
	std::vector<std::string> environment() const;
	// Runs a program on the display to its end; its exit status.
	int run(const std::vector<std::string>& command) const;
	// Starts a program on the display with extra environment words; its pid.
	pid_t start(const std::vector<std::string>& command, const std::vector<std::string>& environment) const;
	Screenshot screenshot() const;

private:
	std::string directory_;
	std::string display_;
	std::string authority_;
	pid_t server_ = -1;
};
