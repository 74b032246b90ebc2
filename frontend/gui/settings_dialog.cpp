#include "frontend/gui/settings_dialog.h"

#include "frontend/gui/texts.h"

#include <gtkmm/label.h>

namespace mivaro {

// The four player choices as (black is a person, white is a person).
static constexpr std::array<std::array<bool, 2>, 4> PLAYERS = {{{true, false}, {false, true}, {true, true}, {false, false}}};

SettingsDialog::SettingsDialog(Gtk::Window& parent, Language language, const GameSetup& initial, bool offer_white_next)
{
	set_title(text(Text::settings_title, language));
	set_transient_for(parent);
	set_modal(true);
	set_resizable(false);
	set_deletable(false); // OK is the only way out, as the game waits on it

	const Text player_texts[] = {Text::person_computer, Text::computer_person, Text::two_persons, Text::two_computers};
	for (std::size_t i = 0; i < players_.size(); ++i) {
		players_[i].set_label(text(player_texts[i], language));
		if (i > 0) players_[i].set_group(players_[0]);
		players_[i].set_active(PLAYERS[i][0] == initial.human_black && PLAYERS[i][1] == initial.human_white);
		box_.append(players_[i]);
	}
	const Text type_texts[] = {Text::level_only, Text::game_time, Text::move_time};
	auto* types = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
	for (std::size_t i = 0; i < play_types_.size(); ++i) {
		play_types_[i].set_label(text(type_texts[i], language));
		if (i > 0) play_types_[i].set_group(play_types_[0]);
		types->append(play_types_[i]);
	}
	// The play type starts at "level only" whatever was chosen before.
	play_types_[0].set_active(true);
	box_.append(*types);

	const std::pair<Text, Gtk::Entry*> rows[] = {{Text::level, &level_}, {Text::time, &time_}, {Text::threads, &threads_}};
	int row = 0;
	for (const auto& [label, field] : rows) {
		auto* name = Gtk::make_managed<Gtk::Label>(text(label, language));
		name->set_halign(Gtk::Align::START);
		fields_.attach(*name, 0, row);
		field->set_activates_default(true);
		field->set_width_chars(8);
		fields_.attach(*field, 1, row++);
	}
	level_.set_text(initial.level);
	time_.set_text(initial.time);
	threads_.set_text(initial.threads);
	// Typing a time means playing on time.
	auto to_game_time = [this] {
		if (play_types_[0].get_active()) play_types_[1].set_active(true);
	};
	time_.signal_changed().connect(to_game_time);
	fields_.set_column_spacing(8);
	fields_.set_row_spacing(4);
	box_.append(fields_);

	ponder_.set_label(text(Text::ponder, language));
	ponder_.set_active(initial.ponder);
	box_.append(ponder_);
	white_next_.set_label(text(Text::white_next, language));
	white_next_.set_active(initial.white_next);
	white_next_.set_visible(offer_white_next);
	box_.append(white_next_);
	new_seed_.set_label(text(Text::new_seed, language));
	new_seed_.set_active(initial.new_seed);
	box_.append(new_seed_);

	ok_.set_label(text(Text::ok, language));
	ok_.set_halign(Gtk::Align::END);
	ok_.add_css_class("suggested-action");
	ok_.signal_clicked().connect([this] {
		const GameSetup chosen = read();
		hide();
		accepted_.emit(chosen);
	});
	box_.append(ok_);
	box_.set_margin(12);
	set_child(box_);
	set_default_widget(ok_);
	ok_.grab_focus();
}

GameSetup SettingsDialog::read() const
{
	GameSetup chosen;
	for (std::size_t i = 0; i < players_.size(); ++i)
		if (players_[i].get_active()) {
			chosen.human_black = PLAYERS[i][0];
			chosen.human_white = PLAYERS[i][1];
		}
	for (std::size_t i = 0; i < play_types_.size(); ++i)
		if (play_types_[i].get_active()) chosen.play_type = static_cast<int>(i);
	chosen.level = level_.get_text();
	chosen.time = time_.get_text();
	chosen.threads = threads_.get_text();
	chosen.ponder = ponder_.get_active();
	chosen.white_next = white_next_.get_active();
	chosen.new_seed = new_seed_.get_active();
	return chosen;
}

} // namespace mivaro
