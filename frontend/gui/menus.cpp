/*
 * Builds the menu bar and its keyboard shortcuts from one shared table, so each item's label,
 * action name and shortcut are written once. menu_bar turns every menu into a submenu made of
 * section menus, and set_accelerators walks the same table to register shortcuts with the
 * application. Both add the "win." prefix to the action name, so each name must match an action
 * the window adds.
 */
#include "frontend/gui/menus.h"

#include "frontend/gui/texts.h"

#include <vector>

namespace mivaro {

namespace {

// One menu entry: a translated label, a window action name, and a shortcut in GTK accelerator
// syntax such as "<Control><Shift>c".
struct Item {
	Text label;
	const char* action; // "win." + this
	const char* accelerator; // none when null
};

// Items of one section are grouped; sections are drawn with a separator.
using Section = std::vector<Item>;
struct Menu {
	Text title;
	std::vector<Section> sections;
};

// The table is built on the first call and kept for the program's life, and both functions below
// read it.
const std::vector<Menu>& menus()
{
	static const std::vector<Menu> table = {
		{Text::menu_game,
		 {{{Text::new_game, "new", "<Control>n"}, {Text::open, "open", "<Control>o"}, {Text::save, "save", "<Control>s"},
		   {Text::edit_position, "edit-position", "<Control>e"}},
		  {{Text::game_record, "game-record", "<Control>r"}, {Text::playback, "playback", "<Control>p"},
		   {Text::game_settings, "game-settings", "<Control>g"}},
		  {{Text::board_colour, "board-colour", nullptr}, {Text::black_colour, "black-colour", nullptr},
		   {Text::white_colour, "white-colour", nullptr}},
		  {{Text::quit, "quit", "<Control>q"}}}},
		{Text::menu_edit,
		 {{{Text::undo, "undo", "<Control>z"}},
		  {{Text::copy_board, "copy-board", "<Control>c"}, {Text::copy_transcript, "copy-transcript", "<Control>t"},
		   {Text::copy_transcript_text, "copy-transcript-text", "<Control><Shift>c"},
		   {Text::paste_moves, "paste-moves", "<Control><Shift>v"}}}},
		{Text::menu_move,
		 {{{Text::pass, "pass", "<Control>space"}},
		  {{Text::show_legal, "show-legal", nullptr}, {Text::show_search, "show-search", nullptr},
		   {Text::show_book, "show-book", nullptr}, {Text::one_click, "one-click", nullptr},
		   {Text::network, "network", nullptr}},
		  {{Text::flip_sound, "flip-sound", nullptr}}}},
		{Text::menu_help, {{{Text::documentation, "documentation", "F1"}, {Text::about, "about", nullptr}}}},
	};
	return table;
}

} // namespace

Glib::RefPtr<Gio::Menu> menu_bar(Language language)
{
	auto bar = Gio::Menu::create();
	for (const Menu& menu : menus()) {
		auto items = Gio::Menu::create();
		for (const Section& section : menu.sections) {
			// Each section gets its own Gio menu added with append_section, which is what makes
			// GTK draw a separator between sections. The game menu, for example, has four
			// sections, so it shows three separators.
			auto part = Gio::Menu::create();
			// For example, the new-game item becomes the label text(Text::new_game, language),
			// bound to the action "win.new".
			for (const Item& item : section) part->append(text(item.label, language), std::string("win.") + item.action);
			items->append_section(part);
		}
		bar->append_submenu(text(menu.title, language), items);
	}
	return bar;
}

void set_accelerators(Gtk::Application& application)
{
	// Items with a null accelerator, such as about or the three colour items, are skipped and get
	// no shortcut.
	for (const Menu& menu : menus())
		for (const Section& section : menu.sections)
			for (const Item& item : section)
				if (item.accelerator != nullptr)
					application.set_accel_for_action(std::string("win.") + item.action, item.accelerator);
}

} // namespace mivaro
