// The user's preferences: the option flags the menus toggle and the three
// colours the board is drawn with. They live in a key file in the user's
// configuration folder, written whole through a temporary file and a rename
// so that a crash or a full disc never leaves half a file behind.
#pragma once

#include "frontend/resources/language.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mivaro {

// A colour with 16 bits a component.
struct Rgb {
	std::uint16_t red = 0;
	std::uint16_t green = 0;
	std::uint16_t blue = 0;
	bool operator==(const Rgb&) const = default;
};

struct Options {
	bool show_legal = true;   // mark the legal moves on the board
	bool show_book = false;   // book line counts and values in the cells
	bool one_click = false;   // a single click on a legal square plays it
	bool flip_sound = true;   // the flip sound during the flip animation
	bool local_res = true;    // texts in the locale's language, else English
	bool new_seed = true;     // a new random seed for each game
	bool spare6 = false;      // kept in the file, used by nothing yet
	bool show_search = true;  // the search-information window
	bool network = false;     // book updates and ranked-game reports
	Rgb board{0x0000, 0x8080, 0x4040};
	Rgb black{0x0000, 0x0000, 0x0000};
	Rgb white{0xFFFF, 0xFFFF, 0xFFFF};
	// Where a newer book is looked for at start-up when `network` is on;
	// none by default, so the program never goes on the network by itself.
	std::string book_address;
	bool operator==(const Options&) const = default;
};

struct LoadedOptions {
	Options options;
	// Empty when the file was sound or missing; otherwise the text to show
	// the user. What was damaged has its default value, the rest is kept,
	// and the next save replaces the damaged file.
	std::string warning;
};

// The folder of the preferences: $XDG_CONFIG_HOME/mivaro when that is an
// absolute path, else `home`/.config/mivaro; empty when neither is known.
std::string preferences_folder(std::string_view xdg_config_home, std::string_view home);
// The same from the environment (the password database when HOME is unset).
std::string preferences_folder_from_environment();
// The preferences file in `folder`.
std::string preferences_file(const std::string& folder);

// The language of the program's texts under these options.
Language options_language(const Options& options);

// Reads the file in `folder`; a missing file gives the defaults silently.
LoadedOptions load_options(const std::string& folder, Language language);
// The same from the file's bytes; `name` is the file as the warning names it.
LoadedOptions parse_options(std::string_view bytes, std::string_view name, Language language);
// The file's text for these options.
std::string options_text(const Options& options);
// Writes the file in `folder`, creating the folder; returns the text to
// show the user when it failed (and the old file is then intact), empty
// when it was saved.
std::string save_options(const Options& options, const std::string& folder, Language language);

} // namespace mivaro
