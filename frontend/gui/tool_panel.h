// The tool panel under the player panels: the engine's search report (two
// status lines), the position editor's palette, or the playback buttons,
// with the OK button that ends the editor and the playback.
#pragma once

#include "frontend/model/game.h"
#include "frontend/resources/language.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <string>

namespace mivaro {


class ToolPanel : public Gtk::Box {
public:
	explicit ToolPanel(Language language);

	void show_status(const std::string& line1, const std::string& line2);
	void show_editor();
	void show_playback();
	// Back to the status lines, which are cleared.
	void show_search();

	// The editor's piece (BLACK, WHITE or EMPTY).
	PieceType tool() const { return tool_; }
	// A tool chosen twice in a row fills the board with it.
	sigc::signal<void(PieceType)>& signal_fill() { return fill_; }
	sigc::signal<void(PieceType)>& signal_tool() { return tool_chosen_; }
	sigc::signal<void(Playback)>& signal_playback() { return playback_; }
	sigc::signal<void()>& signal_ok() { return ok_clicked_; }

private:
	Gtk::Stack stack_;
	Gtk::Box status_{Gtk::Orientation::VERTICAL, 2};
	Gtk::Label line1_, line2_;
	Gtk::Box palette_{Gtk::Orientation::HORIZONTAL, 4};
	std::array<Gtk::ToggleButton, 3> tools_;
	Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 4};
	std::array<Gtk::Button, 3> steps_;
	Gtk::Button ok_;
	PieceType tool_ = BLACK;
	sigc::signal<void(PieceType)> fill_;
	sigc::signal<void(PieceType)> tool_chosen_;
	sigc::signal<void(Playback)> playback_;
	sigc::signal<void()> ok_clicked_;
};

} // namespace mivaro
