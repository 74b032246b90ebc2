// The game-settings dialog: who plays which side, the engine's level, time
// and threads, pondering, and for an edited position the side to move. It
// opens at launch and for every new game; Return accepts it.
#pragma once

#include "frontend/resources/language.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/window.h>

#include <array>
#include <string>

namespace mivaro {

struct GameSetup {
	bool human_black = true;
	bool human_white = false;
	int play_type = 0; // 0 level only, 1 game time, 2 move time
	std::string level = "21";
	std::string time = "12:00";
	std::string threads = "1";
	bool ponder = true;
	bool white_next = false;
	bool new_seed = true;
};

class SettingsDialog : public Gtk::Window {
public:
	SettingsDialog(Gtk::Window& parent, Language language, const GameSetup& initial, bool offer_white_next);
	// OK, with what the user chose.
	sigc::signal<void(const GameSetup&)>& signal_accepted() { return accepted_; }

private:
	GameSetup read() const;

	Gtk::Box box_{Gtk::Orientation::VERTICAL, 8};
	std::array<Gtk::CheckButton, 4> players_;
	std::array<Gtk::CheckButton, 3> play_types_;
	Gtk::Grid fields_;
	Gtk::Entry level_, time_, threads_;
	Gtk::CheckButton ponder_, white_next_, new_seed_;
	Gtk::Button ok_;
	sigc::signal<void(const GameSetup&)> accepted_;
};

} // namespace mivaro
