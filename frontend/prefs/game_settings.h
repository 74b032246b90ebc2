// The game-settings dialog without its widgets: who plays each colour, how
// the engine's time is limited, its level, thread count and pondering. The
// window shows a GameSettings, lets these functions change it, and on OK
// the game record and the engine settings take its values and the engine
// is sent the lines that tell it the same.
#pragma once

#include "frontend/model/game.h"
#include "frontend/prefs/engine_settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivaro {

// The four player choices, black's player first.
enum class Players { person_computer, computer_person, two_persons, two_computers };

Players players_of(bool human_black, bool human_white);
void set_players(GameRecType& rec, Players players);

struct GameSettings {
	Players players = Players::person_computer;
	// The dialog always opens without a time limit, whatever the options
	// file chose: the user picks a time for each game.
	PlayType play_type = PlayType::level;
	std::string level_text;
	std::string time_text;
	std::string threads_text;
	bool ponder = true;
	bool white_to_move = false; // the box shown only in the position editor
	bool new_seed = true;
};

// A window's first game plays at the level the engine's options file
// chose; later games keep the level of the game before them.
void take_engine_level(GameRecType& rec, const EngineSettings& engine);

GameSettings open_game_settings(const GameRecType& rec, const EngineSettings& engine, bool white_to_move, bool new_seed);

enum class Field { level, time, threads };
// The field whose text a play-type button selects.
Field field_of(PlayType type);
// A click in the time field or on its arrows asks for a time limit.
void touch_time_field(GameSettings& settings);

struct SpinRange {
	int minimum;
	int maximum;
};
SpinRange spin_range(Field field, const EngineSettings& engine);

enum class Arrow { up, down };
struct Spun {
	std::string text;
	std::size_t start; // the changed segment, to be selected
	std::size_t end;
};
// One step of a field's arrows on the segment around `caret`: the digits
// between the '.' or ':' before it and the one at or after it. A segment
// after the first counts to 59 at most and is written with two digits.
// Nothing when the segment is not a number.
std::optional<Spun> spin(std::string_view text, std::size_t caret, Arrow arrow, SpinRange range);

// OK: the record takes the players, the level and, when the dialog asks for
// it, a new seed from `ticks`; the engine settings take the rest. Returns
// the lines to send to the engine, in order. The caller keeps new_seed in
// the options and, when the box was shown, gives the board white_to_move.
std::vector<std::string> accept_game_settings(const GameSettings& settings, GameRecType& rec, EngineSettings& engine,
                                              std::uint32_t ticks);

} // namespace mivaro
