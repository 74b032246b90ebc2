// The menu bar: the game, edit, move and help menus with their items, each
// bound to a window action of the same name, and their keyboard shortcuts.
#pragma once

#include "frontend/resources/language.h"

#include <giomm/menu.h>
#include <gtkmm/application.h>

namespace mivaro {

Glib::RefPtr<Gio::Menu> menu_bar(Language language);
void set_accelerators(Gtk::Application& application);

} // namespace mivaro
