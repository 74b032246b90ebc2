// Mivaro: plays and studies Othello games at the desktop, with the vexo
// engine running beside it as a child process. `mivaro [game-file]`.
#include "frontend/gui/main_window.h"
#include "frontend/gui/menus.h"
#include "frontend/link/engine_process.h"

#include <gtkmm/application.h>

#include <csignal>

int main(int argc, char** argv)
{
	using namespace mivaro;
	// A write to an engine that has died must be an error, not our end.
	std::signal(SIGPIPE, SIG_IGN);
	const std::string game_file = argc > 1 ? argv[1] : "";
	const std::string preferences_folder = preferences_folder_from_environment();
	const LoadedOptions preferences = load_options(preferences_folder, language_from_environment());
	const Language language = options_language(preferences.options);
	auto application = Gtk::Application::create("org.vexo.mivaro", Gio::Application::Flags::NON_UNIQUE);
	std::unique_ptr<MainWindow> window;
	application->signal_activate().connect([&] {
		application->set_menubar(menu_bar(language));
		set_accelerators(*application);
		window = std::make_unique<MainWindow>(language, find_engine(), game_file, preferences_folder, preferences);
		application->add_window(*window);
		window->present();
	});
	// The file argument is ours: GTK is given the program name only.
	int gtk_argc = 1;
	return application->run(gtk_argc, argv);
}
