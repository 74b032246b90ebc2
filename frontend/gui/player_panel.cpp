/*
 * Builds and updates one side's panel. It has a bold title line, then a row with the icon, disc
 * count and clock, then a row with the move field and OK button. set_player records whether the
 * side is a person, shows or hides OK, makes the field editable or read-only to match, and queues
 * a redraw. The redraw reads that flag and the stored colour.
 */
#include "frontend/gui/player_panel.h"

#include <glibmm/markup.h>

#include <cmath>

namespace mivaro {

PlayerPanel::PlayerPanel()
{
	icon_.set_content_width(28);
	icon_.set_content_height(28);
	icon_.set_draw_func(sigc::mem_fun(*this, &PlayerPanel::draw_icon));
	count_.set_width_chars(3);
	count_.add_css_class("title-2");
	clock_.set_width_chars(8);
	clock_.add_css_class("monospace");
	// Expanding and aligning to the end pushes the clock against the right edge of its row.
	clock_.set_hexpand(true);
	clock_.set_halign(Gtk::Align::END);
	top_.append(icon_);
	top_.append(count_);
	top_.append(clock_);
	move_.set_width_chars(5);
	move_.set_max_length(8);
	move_.set_hexpand(true);
	// OK starts disabled; only set_ok_enabled turns it on.
	ok_.set_sensitive(false);
	bottom_.append(move_);
	bottom_.append(ok_);
	box_.set_margin(6);
	box_.append(who_);
	box_.append(top_);
	box_.append(bottom_);
	who_.set_halign(Gtk::Align::START);
	set_child(box_);
}

void PlayerPanel::set_player(const std::string& title, bool person, const Gdk::RGBA& colour)
{
	// The title is escaped so that characters such as < or & show as text inside the bold markup.
	who_.set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
	person_ = person;
	colour_ = colour;
	ok_.set_visible(person);
	move_.set_editable(person);
	icon_.queue_draw();
}

void PlayerPanel::set_count(int discs)
{
	count_.set_text(std::to_string(discs));
}

void PlayerPanel::set_clock(const std::string& shown)
{
	clock_.set_text(shown);
}

void PlayerPanel::set_move_text(const std::string& move, bool select)
{
	move_.set_text(move);
	if (select) move_.select_region(0, -1);
}

void PlayerPanel::set_active(bool active)
{
	// The "view" style class marks the side whose turn is shown. The panel is made sensitive in
	// both cases.
	if (active) add_css_class("view");
	else remove_css_class("view");
	set_sensitive(true);
}

// A disc of the player's colour, with a head above it for a person and a
// screen behind it for the computer.
void PlayerPanel::draw_icon(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height)
{
	// All drawing uses a 28-unit square scaled to the smaller side. For example, a 56 by 40 area
	// gives a unit of 40/28, about 1.43.
	const double unit = std::min(width, height) / 28.0;
	cr->scale(unit, unit);
	cr->set_source_rgb(0.35, 0.35, 0.35);
	if (person_) {
		cr->arc(14, 7, 5, 0, 2 * M_PI);
		cr->fill();
	} else {
		cr->rectangle(4, 1, 20, 13);
		cr->fill();
	}
	cr->arc(14, 20, 7, 0, 2 * M_PI);
	cr->set_source_rgb(colour_.get_red(), colour_.get_green(), colour_.get_blue());
	// fill_preserve keeps the disc's path, so the black outline is stroked around the same circle.
	cr->fill_preserve();
	cr->set_source_rgb(0, 0, 0);
	cr->set_line_width(1);
	cr->stroke();
}

} // namespace mivaro
