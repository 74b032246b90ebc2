/*
 * Backs the game-settings dialog: open_game_settings fills its fields from the record and the
 * engine settings, spin steps the number under the caret in a field, and accept_game_settings
 * writes the fields back and returns the command lines for the engine. set_players indexes the
 * player table by the enum's integer value, so the rows must stay in the enumerators' order. Only
 * the level is parsed, into the record; the time and thread texts are passed on as typed, with
 * control characters blanked.
 */
#include "frontend/prefs/game_settings.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace mivaro {

namespace {

struct PlayerChoice {
	Players players;
	bool human_black;
	bool human_white;
};
constexpr std::array<PlayerChoice, 4> PLAYER_CHOICES = {{
	{Players::person_computer, true, false},
	{Players::computer_person, false, true},
	{Players::two_persons, true, true},
	{Players::two_computers, false, false},
}};

// The engine's level range; a time's first segment (minutes or hours) up
// to three digits.
constexpr SpinRange LEVEL_RANGE{0, 60};
constexpr SpinRange TIME_RANGE{0, 999};
constexpr int SEGMENT_MAX = 59; // seconds and minutes after the first segment

constexpr std::string_view SEPARATORS = ".:";

// The engine reads a line a command: a control character pasted into a
// field must not end the line early and send the rest as a command.
std::string one_line(std::string text)
{
	std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }, ' ');
	return text;
}

std::optional<int> segment_number(std::string_view segment)
{
	// Only digits count, so a sign or blank fails, and from_chars fails on a number too large for
	// int.
	if (segment.empty() || segment.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
	int value = 0;
	const auto [last, error] = std::from_chars(segment.data(), segment.data() + segment.size(), value);
	if (error != std::errc()) return std::nullopt;
	return value;
}

} // namespace

Players players_of(bool human_black, bool human_white)
{
	const auto choice = std::find_if(PLAYER_CHOICES.begin(), PLAYER_CHOICES.end(), [&](const PlayerChoice& c) {
		return c.human_black == human_black && c.human_white == human_white;
	});
	// The table holds all four pairs of flags, so a row is always found.
	return choice->players;
}

void set_players(GameRecType& rec, Players players)
{
	const PlayerChoice& choice = PLAYER_CHOICES[static_cast<int>(players)];
	rec.human_black = choice.human_black;
	rec.human_white = choice.human_white;
}

void take_engine_level(GameRecType& rec, const EngineSettings& engine)
{
	rec.engine_level = engine.engine_level;
	rec.valid_level = engine.engine_level;
}

GameSettings open_game_settings(const GameRecType& rec, const EngineSettings& engine, bool white_to_move, bool new_seed)
{
	GameSettings settings;
	settings.players = players_of(rec.human_black, rec.human_white);
	settings.level_text = std::to_string(rec.engine_level);
	settings.time_text = engine.time_text;
	settings.threads_text = engine.n_tasks_text;
	settings.ponder = engine.ponder;
	settings.white_to_move = white_to_move;
	settings.new_seed = new_seed;
	return settings;
}

Field field_of(PlayType type)
{
	return type == PlayType::level ? Field::level : Field::time;
}

void touch_time_field(GameSettings& settings)
{
	// Editing the time while play is by level switches to a time for the whole game.
	if (settings.play_type == PlayType::level) settings.play_type = PlayType::game_time;
}

SpinRange spin_range(Field field, const EngineSettings& engine)
{
	if (field == Field::level) return LEVEL_RANGE;
	if (field == Field::time) return TIME_RANGE;
	return {1, engine.n_tasks_max};
}

std::optional<Spun> spin(std::string_view text, std::size_t caret, Arrow arrow, SpinRange range)
{
	caret = std::min(caret, text.size());
	// Example: "12:05" with the caret at 4 finds ':' at 2, so the segment is 3 to 5, "05"; up
	// gives 6, padded to "06", and the result is "12:06" with 3 … 5 selected.
	const std::size_t separator = text.substr(0, caret).find_last_of(SEPARATORS);
	const bool first = separator == std::string_view::npos;
	const std::size_t start = first ? 0 : separator + 1;
	const std::size_t end = std::min(text.size(), text.find_first_of(SEPARATORS, caret));
	std::optional<int> value = segment_number(text.substr(start, end - start));
	if (!value) return std::nullopt;
	// Only the first segment may reach the range's maximum; later ones are seconds or minutes and
	// stop at 59.
	const int top = first ? range.maximum : std::min(range.maximum, SEGMENT_MAX);
	if (arrow == Arrow::up && *value < top) ++*value;
	if (arrow == Arrow::down && *value > range.minimum) --*value;
	std::string digits = std::to_string(*value);
	if (!first && digits.size() < 2) digits = "0" + digits;
	std::string changed = std::string(text.substr(0, start)) + digits + std::string(text.substr(end));
	return Spun{std::move(changed), start, start + digits.size()};
}

std::vector<std::string> accept_game_settings(const GameSettings& settings, GameRecType& rec, EngineSettings& engine,
                                              std::uint32_t ticks)
{
	set_players(rec, settings.players);
	const std::optional<std::int16_t> level = level_number(settings.level_text);
	// An unparsable level is recorded as 0, while valid_level keeps the last good one.
	rec.engine_level = level.value_or(0);
	if (level) rec.valid_level = *level;
	// The tick count becomes the new game's seed.
	if (settings.new_seed) rec.rand_seed = static_cast<std::int32_t>(ticks);

	engine.play_type = settings.play_type;
	engine.n_tasks_text = settings.threads_text;
	engine.ponder = settings.ponder;
	std::vector<std::string> lines{"level " + one_line(settings.level_text)};
	// With play by level no time line is sent and the stored time text is kept.
	if (settings.play_type != PlayType::level) {
		engine.time_text = settings.time_text;
		lines.push_back((settings.play_type == PlayType::game_time ? "game-time " : "move-time ") + one_line(settings.time_text));
	}
	lines.push_back("n-tasks " + one_line(settings.threads_text));
	lines.push_back(settings.ponder ? "ponder on" : "ponder off");
	return lines;
}

} // namespace mivaro
