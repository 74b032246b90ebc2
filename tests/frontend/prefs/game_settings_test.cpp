#include "frontend/prefs/game_settings.h"

#include <gtest/gtest.h>

using namespace mivaro;

namespace {

TEST(MivaroPrefsGameSettings, PlayersBothWays)
{
	struct Case {
		bool human_black;
		bool human_white;
		Players players;
	};
	const Case cases[] = {
		{true, false, Players::person_computer},
		{false, true, Players::computer_person},
		{true, true, Players::two_persons},
		{false, false, Players::two_computers},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(players_of(c.human_black, c.human_white), c.players);
		GameRecType rec;
		rec.human_black = !c.human_black;
		rec.human_white = !c.human_white;
		set_players(rec, c.players);
		EXPECT_EQ(rec.human_black, c.human_black);
		EXPECT_EQ(rec.human_white, c.human_white);
	}
}

// The dialog shows the record and the settings, but always opens without a
// time limit.
TEST(MivaroPrefsGameSettings, OpensFromRecordAndSettings)
{
	GameRecType rec;
	rec.human_black = false;
	rec.human_white = true;
	rec.engine_level = 24;
	EngineSettings engine;
	engine.play_type = PlayType::move_time;
	engine.time_text = "0:30";
	engine.n_tasks_text = "3";
	engine.ponder = false;
	for (const bool white_to_move : {false, true}) {
		for (const bool new_seed : {false, true}) {
			const GameSettings settings = open_game_settings(rec, engine, white_to_move, new_seed);
			EXPECT_EQ(settings.players, Players::computer_person);
			EXPECT_EQ(settings.play_type, PlayType::level);
			EXPECT_EQ(settings.level_text, "24");
			EXPECT_EQ(settings.time_text, "0:30");
			EXPECT_EQ(settings.threads_text, "3");
			EXPECT_FALSE(settings.ponder);
			EXPECT_EQ(settings.white_to_move, white_to_move);
			EXPECT_EQ(settings.new_seed, new_seed);
		}
	}
}

// The options file's level reaches the first game's dialog, and what the
// dialog then sends; a new record alone would say 21.
TEST(MivaroPrefsGameSettings, FirstGameTakesTheConfiguredLevel)
{
	EngineSettings engine;
	read_engine_settings_line(engine, "set level = 1");
	GameRecType rec;
	take_engine_level(rec, engine);
	const GameSettings settings = open_game_settings(rec, engine, false, false);
	EXPECT_EQ(settings.level_text, "1");
	EXPECT_EQ(accept_game_settings(settings, rec, engine, 0).front(), "level 1");
	EXPECT_EQ(rec.valid_level, 1);
}

TEST(MivaroPrefsGameSettings, TimeFieldAsksForATimeLimit)
{
	struct Case {
		PlayType before;
		PlayType after;
	};
	const Case cases[] = {
		{PlayType::level, PlayType::game_time},
		{PlayType::game_time, PlayType::game_time},
		{PlayType::move_time, PlayType::move_time},
	};
	for (const Case& c : cases) {
		GameSettings settings;
		settings.play_type = c.before;
		touch_time_field(settings);
		EXPECT_EQ(settings.play_type, c.after);
	}
	EXPECT_EQ(field_of(PlayType::level), Field::level);
	EXPECT_EQ(field_of(PlayType::game_time), Field::time);
	EXPECT_EQ(field_of(PlayType::move_time), Field::time);
}

TEST(MivaroPrefsGameSettings, SpinRanges)
{
	EngineSettings engine;
	engine.n_tasks_max = 6;
	const SpinRange level = spin_range(Field::level, engine);
	const SpinRange time = spin_range(Field::time, engine);
	const SpinRange threads = spin_range(Field::threads, engine);
	EXPECT_EQ(level.minimum, 0);
	EXPECT_EQ(level.maximum, 60);
	EXPECT_EQ(time.minimum, 0);
	EXPECT_GE(time.maximum, 99);
	EXPECT_EQ(threads.minimum, 1);
	EXPECT_EQ(threads.maximum, 6);
}

// Each row: the text, the caret, the arrow and its range, then the text
// after the step and the segment it selects.
TEST(MivaroPrefsGameSettings, ArrowsStepTheCaretsSegment)
{
	const SpinRange time{0, 999};
	const SpinRange level{0, 60};
	const SpinRange threads{1, 2};
	struct Case {
		std::string_view text;
		std::size_t caret;
		Arrow arrow;
		SpinRange range;
		std::string_view result;
		std::size_t start;
		std::size_t end;
	};
	const Case cases[] = {
		{"1:59", 3, Arrow::up, time, "1:59", 2, 4},   // 59 is the most after a colon
		{"1:59", 2, Arrow::up, time, "1:59", 2, 4},   // the caret right after the colon
		{"1:59", 4, Arrow::up, time, "1:59", 2, 4},
		{"1:59", 0, Arrow::up, time, "2:59", 0, 1},   // the first segment has no such limit
		{"1:59", 1, Arrow::up, time, "2:59", 0, 1},   // the caret right before the colon
		{"1:59", 1, Arrow::up, {0, 1}, "1:59", 0, 1}, // at the maximum
		{"59:59", 0, Arrow::up, time, "60:59", 0, 2},
		{"999:00", 0, Arrow::up, time, "999:00", 0, 3},
		{"0:30", 0, Arrow::down, time, "0:30", 0, 1}, // at the minimum
		{"0:00", 4, Arrow::down, time, "0:00", 2, 4},
		{"12:10", 5, Arrow::down, time, "12:09", 3, 5}, // two digits after the first segment
		{"12:5", 4, Arrow::up, time, "12:06", 3, 5},
		{"12:00", 3, Arrow::up, time, "12:01", 3, 5},
		{"1:30:00", 4, Arrow::up, time, "1:31:00", 2, 4},
		{"1:30:00", 7, Arrow::down, time, "1:30:00", 5, 7},
		{"1:30:00", 6, Arrow::up, time, "1:30:01", 5, 7},
		{"1.5", 3, Arrow::up, time, "1.06", 2, 4},     // '.' separates too
		{"9", 1, Arrow::up, time, "10", 0, 2},
		{"21", 99, Arrow::up, level, "22", 0, 2},       // a caret past the end
		{"60", 1, Arrow::up, level, "60", 0, 2},
		{"0", 0, Arrow::down, level, "0", 0, 1},
		{"007", 0, Arrow::up, level, "8", 0, 1},
		{"1", 1, Arrow::up, threads, "2", 0, 1},
		{"2", 1, Arrow::up, threads, "2", 0, 1},
		{"2", 1, Arrow::down, threads, "1", 0, 1},
		{"1", 1, Arrow::down, threads, "1", 0, 1},
		{"75:80", 4, Arrow::up, time, "75:80", 3, 5},  // above 59 already: no step up
		{"75:80", 4, Arrow::down, time, "75:79", 3, 5},
	};
	for (const Case& c : cases) {
		const std::optional<Spun> spun = spin(c.text, c.caret, c.arrow, c.range);
		ASSERT_TRUE(spun) << c.text << " caret " << c.caret;
		EXPECT_EQ(spun->text, c.result) << c.text << " caret " << c.caret;
		EXPECT_EQ(spun->start, c.start) << c.text << " caret " << c.caret;
		EXPECT_EQ(spun->end, c.end) << c.text << " caret " << c.caret;
	}
}

// A segment that is not a number is left alone, whichever arrow.
TEST(MivaroPrefsGameSettings, ArrowsLeaveOtherTextAlone)
{
	struct Case {
		std::string_view text;
		std::size_t caret;
	};
	const Case cases[] = {
		{"", 0}, {"a:30", 0}, {"1:", 2}, {"1:x5", 3}, {"-5", 1}, {"+5", 1}, {" 5", 2},
		{"1:5 ", 4}, {"99999999999", 3}, {":", 0}, {"::", 1}, {"12:", 99}, // a caret past the end
	};
	for (const Case& c : cases)
		for (const Arrow arrow : {Arrow::up, Arrow::down})
			EXPECT_FALSE(spin(c.text, c.caret, arrow, {0, 999})) << c.text << " caret " << c.caret;
}

// The lines of OK for each play type, and what the record and the engine
// settings keep.
TEST(MivaroPrefsGameSettings, OkSendsTheSettings)
{
	struct OkCase {
		PlayType play_type;
		std::vector<std::string> lines;
	};
	const OkCase cases[] = {
		{PlayType::level, {"level 24", "n-tasks 2", "ponder off"}},
		{PlayType::game_time, {"level 24", "game-time 5:00", "n-tasks 2", "ponder off"}},
		{PlayType::move_time, {"level 24", "move-time 5:00", "n-tasks 2", "ponder off"}},
	};
	for (const OkCase& c : cases) {
		GameRecType rec;
		EngineSettings engine;
		GameSettings settings = open_game_settings(rec, engine, false, false);
		settings.players = Players::two_computers;
		settings.play_type = c.play_type;
		settings.level_text = "24";
		settings.time_text = "5:00";
		settings.threads_text = "2";
		settings.ponder = false;
		EXPECT_EQ(accept_game_settings(settings, rec, engine, 1234), c.lines);
		EXPECT_FALSE(rec.human_black);
		EXPECT_FALSE(rec.human_white);
		EXPECT_EQ(rec.engine_level, 24);
		EXPECT_EQ(rec.valid_level, 24);
		EXPECT_EQ(rec.rand_seed, -13356); // no new seed asked for
		EXPECT_EQ(engine.play_type, c.play_type);
		EXPECT_EQ(engine.time_text, c.play_type == PlayType::level ? "12:00" : "5:00");
		EXPECT_EQ(engine.n_tasks_text, "2");
		EXPECT_FALSE(engine.ponder);
	}
}

// Each row: the level text, then the line, the record's level and its last
// valid level (21 before).
TEST(MivaroPrefsGameSettings, OkLevelText)
{
	struct Case {
		std::string text;
		std::string line;
		std::int16_t level;
		std::int16_t valid;
	};
	const Case cases[] = {
		{"30", "level 30", 30, 30},
		{" +7", "level  +7", 7, 7},
		{"abc", "level abc", 0, 21}, // sent as typed; the engine answers it
		{"", "level ", 0, 21},
		{"99999", "level 99999", 0, 21},
		{"24\nquit", "level 24 quit", 0, 21}, // one line whatever was pasted
	};
	for (const Case& c : cases) {
		GameRecType rec;
		EngineSettings engine;
		GameSettings settings = open_game_settings(rec, engine, false, false);
		settings.level_text = c.text;
		const std::vector<std::string> lines = accept_game_settings(settings, rec, engine, 0);
		ASSERT_EQ(lines.size(), 3u);
		EXPECT_EQ(lines.front(), c.line);
		EXPECT_EQ(rec.engine_level, c.level) << c.text;
		EXPECT_EQ(rec.valid_level, c.valid) << c.text;
	}
}

TEST(MivaroPrefsGameSettings, OkNewSeedFromTicks)
{
	struct Case {
		bool new_seed;
		std::uint32_t ticks;
		std::int32_t seed;
	};
	const Case cases[] = {
		{false, 777, -13356},
		{true, 777, 777},
		{true, 0, 0},
		{true, 0xFFFFFFFFu, -1}, // a tick count past 2^31 keeps its bits
	};
	for (const Case& c : cases) {
		GameRecType rec;
		EngineSettings engine;
		GameSettings settings = open_game_settings(rec, engine, false, c.new_seed);
		settings.ponder = true;
		const std::vector<std::string> lines = accept_game_settings(settings, rec, engine, c.ticks);
		EXPECT_EQ(rec.rand_seed, c.seed);
		EXPECT_EQ(lines.back(), "ponder on");
		EXPECT_TRUE(engine.ponder);
	}
}

} // namespace
