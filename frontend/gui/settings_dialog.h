// The game-settings dialog: who plays which side, the engine's level, time
// and threads with their arrows, pondering, and for an edited position the
// side to move. It opens at launch and for every new game; Return accepts
// it.
#pragma once

#include "frontend/prefs/game_settings.h"
#include "frontend/resources/language.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/window.h>

#include <array>

namespace mivaro {

class SettingsDialog : public Gtk::Window {
public:
	SettingsDialog(Gtk::Window& parent, Language language, const GameSettings& initial, const EngineSettings& engine,
	               bool offer_white_next);
	// OK, with what the user chose.
	sigc::signal<void(const GameSettings&)>& signal_accepted() { return accepted_; }

private:
	GameSettings read() const;
	void add_field(Gtk::Entry& field, Field which, int row, const char* label);
	void step(Gtk::Entry& field, Field which, Arrow arrow);
	void ask_for_time();

	EngineSettings engine_;
	Gtk::Box box_{Gtk::Orientation::VERTICAL, 8};
	std::array<Gtk::CheckButton, 4> players_;
	std::array<Gtk::CheckButton, 3> play_types_;
	Gtk::Grid fields_;
	Gtk::Entry level_, time_, threads_;
	Gtk::CheckButton ponder_, white_next_, new_seed_;
	Gtk::Button ok_;
	sigc::signal<void(const GameSettings&)> accepted_;
};

} // namespace mivaro
