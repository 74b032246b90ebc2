// The main window: the board, the two player panels, the title line and the
// tool panel, the menu commands, and the turn driven from the main loop so
// that the engine is polled and never waited on.
#pragma once

#include "frontend/book/kv_book.h"
#include "frontend/book/book_update.h"
#include "frontend/book/kv_book_file.h"
#include "frontend/gui/board_view.h"
#include "frontend/gui/flip_sound.h"
#include "frontend/gui/texts.h"
#include "frontend/gui/player_panel.h"
#include "frontend/gui/settings_dialog.h"
#include "frontend/gui/tool_panel.h"
#include "frontend/link/engine_link.h"
#include "frontend/link/ranking.h"
#include "frontend/link/state.h"
#include "frontend/prefs/engine_settings.h"
#include "frontend/prefs/options.h"
#include "frontend/resources/language.h"

#include <giomm/simpleaction.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <map>
#include <memory>
#include <optional>

namespace mivaro {

class MainWindow : public Gtk::ApplicationWindow {
public:
	MainWindow(Language language, const std::string& engine, const std::string& game_file, const std::string& preferences_folder,
	           const LoadedOptions& preferences);
	~MainWindow() override;

private:
	// Start-up and the turn.
	void start_engine(const std::string& engine);
	bool poll();
	void after_move(bool animate);
	void show_position(bool animate);
	void show_book_marks();
	bool shift_held() const;
	void show_players();
	void show_clock();
	void game_over();
	void put_message(Text message);

	// A person's input.
	void on_square(int sq, bool double_click);
	bool on_key(guint key, guint code, Gdk::ModifierType state);
	void on_move_typed();
	void select_cell(MoveType mv);
	void confirm();

	// Menu commands.
	void add_actions();
	void add_toggle(const char* name, bool& flag, void (MainWindow::*changed)());
	void update_actions();
	void new_game();
	void run_settings(bool offer_white_next, std::function<void(const GameSettings&)> then);
	void save_preferences();
	void load_book();
	void start_book_update();
	void check_book_update();
	void alert(const std::string& message);
	std::string window_title(Text item) const;
	void open_game(const std::string& path);
	void choose_game_to_open();
	void choose_where_to_save();
	void save_game(const std::string& path);
	PictureSquares transcript_picture() const;
	void copy_transcript(bool with_text);
	void paste_moves_command();
	void show_game_record();
	void undo();
	void pass();
	enum class Mode { play, settings, editor, playback };
	void enter_mode(Mode mode);
	void start_editor();
	void finish_editor();
	void start_playback();
	void finish_playback();
	void quit();
	void about();
	void documentation();
	void on_show_search();
	void on_network();
	void game_settings();
	void redraw_marks();
	void update_cursor();
	void copy_board();
	void choose_colour(int which);

	std::uint32_t now() const;

	Language language_;
	Options options_;
	std::string preferences_folder_;
	EngineSettings engine_settings_;
	Game game_;
	TurnState state_;
	EngineLink link_{state_};
	bool engine_ok_ = false;
	Ranking ranking_;
	BookFiles shipped_book_;
	std::string downloaded_book_;
	BookFiles book_files_; // the files the book in memory came from
	std::future<BookUpdateResult> book_update_;
	std::atomic<bool> cancel_update_{false};
	std::optional<KvBook> book_;
	std::string documentation_;
	std::string file_name_; // the game's file, empty for a new game
	MoveType markc2_ = square_of(5, 5);
	Mode mode_ = Mode::settings;

	Gtk::Box layout_{Gtk::Orientation::HORIZONTAL, 8};
	BoardView board_;
	Gtk::Box side_{Gtk::Orientation::VERTICAL, 8};
	Gtk::Label title_;
	PlayerPanel players_[2];
	ToolPanel tools_;
	FlipSound sound_;
	std::unique_ptr<SettingsDialog> settings_;
	std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> actions_;
	sigc::connection poll_timer_;
	sigc::connection message_timer_;
	bool typing_ = false; // the move field changes because we set it
};

} // namespace mivaro
