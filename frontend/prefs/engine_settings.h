// What the front-end tells the engine about its strength and time: the
// defaults, then what the engine's own options file `vexo.ini` says, in the
// engine's syntax ("level = 24", "set level 24" and "l 24" are the same).
// These settings are not remembered between runs; the file is the place
// to keep them.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace mivaro {

// How the engine's time is limited: by its level only, a time for the
// whole game, or a time for each move.
enum class PlayType { level = 0, game_time = 1, move_time = 2 };

// The machine's processor count, at least 1.
int processor_count();

struct EngineSettings {
	PlayType play_type = PlayType::level;
	std::string time_text = "12:00";
	int n_tasks_max = processor_count();
	std::string n_tasks_text = std::to_string(n_tasks_max);
	bool ponder = true;
	std::int16_t engine_level = 21;
	bool operator==(const EngineSettings&) const = default;
};

// Skips the characters up to code 32 (blanks and control characters),
// returns the run of characters above 32 that follows, and leaves in `s`
// what comes after it, starting with the character that ended the run.
std::string_view parse_word(std::string_view& s);
// True for exactly "true", "yes", "on" and "1".
bool str_to_boolean(std::string_view s);
// Seconds of "h:mm:ss", "m:ss" or "s": blanks are skipped, the first other
// character that is neither a digit nor ':' ends the text. Saturates at the
// largest int rather than overflow.
int str_to_sec(std::string_view s);
// A level typed by the user: leading blanks, an optional sign and digits
// that fit 16 bits; nothing when the text is not such a number.
std::optional<std::int16_t> level_number(std::string_view text);

// One line of the options file; lines the front-end has no use for (and
// junk) change nothing.
void read_engine_settings_line(EngineSettings& settings, std::string_view line);
// Every line of the stream, later lines overriding earlier ones.
void read_engine_settings(EngineSettings& settings, std::istream& in);
// The defaults, then the file at `path` when it can be opened.
EngineSettings load_engine_settings(const std::string& path);

} // namespace mivaro
