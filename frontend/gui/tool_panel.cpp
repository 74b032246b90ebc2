/*
 * Builds one stack with three pages (the two status lines, the editor palette and the playback
 * buttons) and puts an OK button outside it. Each show_ method picks the visible page and sets
 * whether OK is shown. Clicks only store state and emit signals: a palette button sets tool_ and
 * emits signal_tool, and a step button emits signal_playback with its Playback value. The
 * constructor ends on the status page with OK hidden.
 */
#include "frontend/gui/tool_panel.h"

#include "frontend/gui/texts.h"

namespace mivaro {

// The editor's three tools, in palette order.
static constexpr std::array<PieceType, 3> TOOLS = {BLACK, WHITE, EMPTY};

ToolPanel::ToolPanel(Language language) : Gtk::Box(Gtk::Orientation::VERTICAL, 4)
{
	for (Gtk::Label* line : {&line1_, &line2_}) {
		line->set_halign(Gtk::Align::START);
		line->set_selectable(true);
		line->set_ellipsize(Pango::EllipsizeMode::END);
		line->add_css_class("monospace");
		status_.append(*line);
	}
	const char* tool_names[] = {"●", "○", "·"};
	for (std::size_t i = 0; i < tools_.size(); ++i) {
		tools_[i].set_label(tool_names[i]);
		// Grouping the toggle buttons with the first one makes exactly one of the three active at
		// a time.
		if (i > 0) tools_[i].set_group(tools_[0]);
		tools_[i].signal_clicked().connect([this, i] {
			// Clicked while already chosen: fill the board with it.
			if (tool_ == TOOLS[i] && tools_[i].get_active()) fill_.emit(TOOLS[i]);
			tool_ = TOOLS[i];
			tool_chosen_.emit(tool_);
		});
		palette_.append(tools_[i]);
	}
	auto* hint = Gtk::make_managed<Gtk::Label>(text(Text::editor_hint, language));
	hint->set_wrap(true);
	palette_.append(*hint);
	const char* step_names[] = {"|◀", "◀", "▶"};
	const Playback steps[] = {Playback::first, Playback::back, Playback::forward};
	for (std::size_t i = 0; i < steps_.size(); ++i) {
		steps_[i].set_label(step_names[i]);
		steps_[i].signal_clicked().connect([this, step = steps[i]] { playback_.emit(step); });
		buttons_.append(steps_[i]);
	}
	auto* steps_hint = Gtk::make_managed<Gtk::Label>(text(Text::playback_hint, language));
	steps_hint->set_wrap(true);
	buttons_.append(*steps_hint);
	stack_.add(status_, "status");
	stack_.add(palette_, "editor");
	stack_.add(buttons_, "playback");
	ok_.set_label(text(Text::ok, language));
	ok_.set_halign(Gtk::Align::END);
	ok_.signal_clicked().connect([this] { ok_clicked_.emit(); });
	append(stack_);
	append(ok_);
	show_search();
}

void ToolPanel::show_status(const std::string& line1, const std::string& line2)
{
	line1_.set_text(line1);
	line2_.set_text(line2);
}

void ToolPanel::show_editor()
{
	// Each time the editor opens it starts on black, with the active button and tool_ set to
	// match.
	tools_[0].set_active(true);
	tool_ = BLACK;
	stack_.set_visible_child("editor");
	ok_.set_visible(true);
}

void ToolPanel::show_playback()
{
	stack_.set_visible_child("playback");
	ok_.set_visible(true);
}

void ToolPanel::show_search()
{
	show_status("", "");
	stack_.set_visible_child("status");
	ok_.set_visible(false);
}

} // namespace mivaro
