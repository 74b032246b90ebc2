/*
 * Builds the modal game-settings dialog and turns its widgets into a GameSettings when OK is
 * pressed. The player and play-type radio groups map by position to the PLAYERS and PLAY_TYPES
 * tables, so those tables, the label arrays and the widget arrays must stay in the same order. The
 * level, time and threads fields each get arrows that call step. Using the time field, by focus or
 * by its arrows, goes through ask_for_time, which can switch the chosen play type. read collects
 * every widget's value, and OK emits that result through accepted_ after hiding the window.
 */
#include "frontend/gui/settings_dialog.h"

#include "frontend/gui/texts.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>

namespace mivaro {

// Indexed like players_ and the player_texts labels below. Index 0 is the button the other three
// join as a group.
static constexpr std::array<Players, 4> PLAYERS = {Players::person_computer, Players::computer_person, Players::two_persons,
                                                   Players::two_computers};
static constexpr std::array<PlayType, 3> PLAY_TYPES = {PlayType::level, PlayType::game_time, PlayType::move_time};

SettingsDialog::SettingsDialog(Gtk::Window& parent, Language language, const GameSettings& initial, const EngineSettings& engine,
                               bool offer_white_next)
	: engine_(engine)
{
	set_title(text(Text::settings_title, language));
	set_transient_for(parent);
	set_modal(true);
	set_resizable(false);
	set_deletable(false); // OK is the only way out: the game waits on it

	const Text player_texts[] = {Text::person_computer, Text::computer_person, Text::two_persons, Text::two_computers};
	for (std::size_t i = 0; i < players_.size(); ++i) {
		players_[i].set_label(text(player_texts[i], language));
		// Joining the first button's group makes the buttons exclusive, so at most one stays
		// active.
		if (i > 0) players_[i].set_group(players_[0]);
		players_[i].set_active(PLAYERS[i] == initial.players);
		box_.append(players_[i]);
	}
	const Text type_texts[] = {Text::level_only, Text::game_time, Text::move_time};
	auto* types = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
	for (std::size_t i = 0; i < play_types_.size(); ++i) {
		play_types_[i].set_label(text(type_texts[i], language));
		if (i > 0) play_types_[i].set_group(play_types_[0]);
		play_types_[i].set_active(PLAY_TYPES[i] == initial.play_type);
		// The field that matters for the type is ready to type into.
		play_types_[i].signal_toggled().connect([this, i] {
			// The toggled signal also fires for the button being switched off, so only the newly
			// active button moves the focus.
			if (!play_types_[i].get_active()) return;
			// Every type that field_of does not map to the level field focuses the time field.
			Gtk::Entry& field = field_of(PLAY_TYPES[i]) == Field::level ? level_ : time_;
			field.grab_focus();
			field.select_region(0, -1);
		});
		types->append(play_types_[i]);
	}
	box_.append(*types);

	add_field(level_, Field::level, 0, text(Text::level, language));
	add_field(time_, Field::time, 1, text(Text::time, language));
	add_field(threads_, Field::threads, 2, text(Text::threads, language));
	level_.set_text(initial.level_text);
	time_.set_text(initial.time_text);
	threads_.set_text(initial.threads_text);
	// Going to the time field asks for a time limit.
	auto focus = Gtk::EventControllerFocus::create();
	// Entering the time field, by click or Tab, runs ask_for_time, just as its arrows do in step.
	focus->signal_enter().connect(sigc::mem_fun(*this, &SettingsDialog::ask_for_time));
	time_.add_controller(focus);
	fields_.set_column_spacing(6);
	fields_.set_row_spacing(4);
	box_.append(fields_);

	ponder_.set_label(text(Text::ponder, language));
	ponder_.set_active(initial.ponder);
	box_.append(ponder_);
	white_next_.set_label(text(Text::white_next, language));
	white_next_.set_active(initial.white_to_move);
	// The side-to-move box is always built but is shown only when the caller offers it.
	white_next_.set_visible(offer_white_next);
	box_.append(white_next_);
	new_seed_.set_label(text(Text::new_seed, language));
	new_seed_.set_active(initial.new_seed);
	box_.append(new_seed_);

	ok_.set_label(text(Text::ok, language));
	ok_.set_halign(Gtk::Align::END);
	ok_.add_css_class("suggested-action");
	ok_.signal_clicked().connect([this] {
		// The values are read before the window hides, and the handler receives that snapshot.
		const GameSettings chosen = read();
		hide();
		accepted_.emit(chosen);
	});
	box_.append(ok_);
	box_.set_margin(12);
	set_child(box_);
	// Return in any field added by add_field reaches OK through this default widget, because those
	// fields activate the default.
	set_default_widget(ok_);
	ok_.grab_focus();
}

// A text field with its up and down arrows, which step the number around
// the caret ("1:59" steps minutes or seconds as the caret says).
void SettingsDialog::add_field(Gtk::Entry& field, Field which, int row, const char* label)
{
	auto* name = Gtk::make_managed<Gtk::Label>(label);
	name->set_halign(Gtk::Align::START);
	fields_.attach(*name, 0, row);
	field.set_activates_default(true);
	field.set_width_chars(8);
	fields_.attach(field, 1, row);
	auto* up = Gtk::make_managed<Gtk::Button>();
	up->set_icon_name("pan-up-symbolic");
	auto* down = Gtk::make_managed<Gtk::Button>();
	down->set_icon_name("pan-down-symbolic");
	up->signal_clicked().connect([this, &field, which] { step(field, which, Arrow::up); });
	down->signal_clicked().connect([this, &field, which] { step(field, which, Arrow::down); });
	fields_.attach(*up, 2, row);
	fields_.attach(*down, 3, row);
}

void SettingsDialog::step(Gtk::Entry& field, Field which, Arrow arrow)
{
	if (which == Field::time) ask_for_time();
	const std::string now = field.get_text();
	// get_position can be negative, so it is clamped to 0 and then to the text length. For
	// example, a caret of 9 in a four-character text becomes 4.
	const auto caret = static_cast<std::size_t>(std::max(0, field.get_position()));
	const std::optional<Spun> spun = spin(now, std::min(caret, now.size()), arrow, spin_range(which, engine_));
	// When spin gives no result, the field is left unchanged.
	if (!spun) return;
	field.set_text(spun->text);
	field.grab_focus();
	// Selecting the changed span lets the next arrow press or typed character act on the same
	// part.
	field.select_region(static_cast<int>(spun->start), static_cast<int>(spun->end));
}

void SettingsDialog::ask_for_time()
{
	GameSettings now = read();
	// Whatever play type touch_time_field leaves in the settings, its button is switched on. The
	// button is set only when it is not already active, so a repeated call, such as the focus
	// entering the time field again, toggles nothing.
	touch_time_field(now);
	for (std::size_t i = 0; i < play_types_.size(); ++i)
		if (PLAY_TYPES[i] == now.play_type && !play_types_[i].get_active()) play_types_[i].set_active(true);
}

GameSettings SettingsDialog::read() const
{
	GameSettings chosen;
	// The radio group allows at most one active button. If none is active, chosen.players keeps
	// the default from GameSettings, and the play type below does the same.
	for (std::size_t i = 0; i < players_.size(); ++i)
		if (players_[i].get_active()) chosen.players = PLAYERS[i];
	for (std::size_t i = 0; i < play_types_.size(); ++i)
		if (play_types_[i].get_active()) chosen.play_type = PLAY_TYPES[i];
	chosen.level_text = level_.get_text();
	chosen.time_text = time_.get_text();
	chosen.threads_text = threads_.get_text();
	chosen.ponder = ponder_.get_active();
	chosen.white_to_move = white_next_.get_active();
	chosen.new_seed = new_seed_.get_active();
	return chosen;
}

} // namespace mivaro
