// One side's panel: who plays it, its disc count, its clock, the move field
// where a person types or sees the selected move, and the OK button.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gdkmm/rgba.h>

#include <string>

namespace mivaro {

class PlayerPanel : public Gtk::Frame {
public:
	PlayerPanel();

	void set_player(const std::string& title, bool person, const Gdk::RGBA& colour);
	void set_count(int discs);
	void set_clock(const std::string& shown);
	// The move field: `select` selects its text so typing replaces it.
	void set_move_text(const std::string& move, bool select);
	std::string move_text() const { return move_.get_text(); }
	void set_active(bool active);
	void set_ok_enabled(bool enabled) { ok_.set_sensitive(enabled); }

	Gtk::Entry& move_field() { return move_; }
	Gtk::Button& ok_button() { return ok_; }

private:
	void draw_icon(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

	Gtk::Box box_{Gtk::Orientation::VERTICAL, 4};
	Gtk::Box top_{Gtk::Orientation::HORIZONTAL, 6};
	Gtk::DrawingArea icon_;
	Gtk::Label who_;
	Gtk::Label count_;
	Gtk::Label clock_;
	Gtk::Box bottom_{Gtk::Orientation::HORIZONTAL, 6};
	Gtk::Entry move_;
	Gtk::Button ok_{"OK"};
	bool person_ = true;
	Gdk::RGBA colour_;
};

} // namespace mivaro
