/*
 * Reads the engine's options file line by line into EngineSettings: each line is split into
 * blank-separated words, an optional "set" and "=" are skipped, and the option word is looked up
 * among the long and short names. Unknown words and words after the value are ignored. A later
 * line for the same option overwrites an earlier one, and a level or time line also switches
 * play_type. A file that cannot be opened yields no lines, which leaves the defaults.
 */
#include "frontend/prefs/engine_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <fstream>
#include <thread>

namespace mivaro {

namespace {

// Characters are compared as unsigned bytes, so that the bytes of UTF-8
// text belong to words and only blanks and control characters end them.
bool is_separator(char c)
{
	return static_cast<unsigned char>(c) <= ' ';
}

enum class Setting { n_tasks, level, game_time, move_time, ponder };

struct SettingWord {
	std::string_view word;
	Setting setting;
};
// The engine's names of the options the front-end shows, long and short.
constexpr std::array<SettingWord, 8> SETTING_WORDS = {{
	{"n", Setting::n_tasks},
	{"n-tasks", Setting::n_tasks},
	{"l", Setting::level},
	{"level", Setting::level},
	{"t", Setting::game_time},
	{"game-time", Setting::game_time},
	{"move-time", Setting::move_time},
	{"ponder", Setting::ponder},
}};

void apply(EngineSettings& settings, Setting setting, std::string_view value)
{
	switch (setting) {
	case Setting::n_tasks:
		settings.n_tasks_text = value;
		break;
	case Setting::level:
		settings.play_type = PlayType::level;
		// A level that does not parse becomes 0 rather than keeping the earlier value.
		settings.engine_level = level_number(value).value_or(0);
		break;
	case Setting::game_time:
		settings.play_type = PlayType::game_time;
		settings.time_text = value;
		break;
	case Setting::move_time:
		settings.play_type = PlayType::move_time;
		settings.time_text = value;
		break;
	case Setting::ponder:
		settings.ponder = str_to_boolean(value);
		break;
	}
}

} // namespace

int processor_count()
{
	// hardware_concurrency gives 0 when the count is unknown.
	return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::string_view parse_word(std::string_view& s)
{
	const auto start = std::find_if_not(s.begin(), s.end(), is_separator);
	const auto end = std::find_if(start, s.end(), is_separator);
	const std::string_view word(start, end);
	s = std::string_view(end, s.end());
	return word;
}

bool str_to_boolean(std::string_view s)
{
	// Case matters: "True" or "ON" is false.
	return s == "true" || s == "yes" || s == "on" || s == "1";
}

int str_to_sec(std::string_view s)
{
	constexpr long long LIMIT = INT_MAX;
	long long total = 0;
	long long field = 0;
	for (const char c : s) {
		if (c == ' ') continue;
		if (c >= '0' && c <= '9') {
			// Example: "1:02:03" gives 1, then 62 at the second ':', then 62·60 + 3 = 3723
			// seconds.
			field = std::min(LIMIT, field * 10 + (c - '0'));
		} else if (c == ':') {
			total = std::min(LIMIT, total * 60 + field);
			field = 0;
		} else {
			break;
		}
	}
	return static_cast<int>(std::min(LIMIT, total * 60 + field));
}

std::optional<std::int16_t> level_number(std::string_view text)
{
	// With only blanks, find_first_not_of gives npos and the min removes the whole text, which
	// then fails to parse.
	text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
	// from_chars takes a '-' but not a '+'.
	if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
	std::int16_t value = 0;
	const char* end = text.data() + text.size();
	const auto [last, error] = std::from_chars(text.data(), end, value);
	// Trailing characters and values outside 16 bits both give nothing.
	if (error != std::errc() || last != end) return std::nullopt;
	return value;
}

void read_engine_settings_line(EngineSettings& settings, std::string_view line)
{
	std::string_view word = parse_word(line);
	if (word == "set") word = parse_word(line);
	std::string_view value = parse_word(line);
	if (value == "=") value = parse_word(line);
	// The table's words are all different, so at most one entry applies.
	for (const SettingWord& entry : SETTING_WORDS)
		if (entry.word == word) apply(settings, entry.setting, value);
}

void read_engine_settings(EngineSettings& settings, std::istream& in)
{
	for (std::string line; std::getline(in, line);) read_engine_settings_line(settings, line);
}

EngineSettings load_engine_settings(const std::string& path)
{
	EngineSettings settings;
	std::ifstream in(path, std::ios::binary);
	read_engine_settings(settings, in);
	return settings;
}

} // namespace mivaro
