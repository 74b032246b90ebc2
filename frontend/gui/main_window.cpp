/*
 * Runs the main window: it lays out the board, the two player panels and the tool panel, wires
 * their signals to the game in game_ and the turn state in state_, and drives the engine process
 * through link_. A 10 ms timer keeps play moving. poll shows search reports, lets the computer
 * move once the disc animation has ended, checks the book download and ticks the clock. mode_
 * decides what clicks and keys do. The editor, playback and the settings dialog hold play, and
 * leaving them sets the engine's board and the turn before show_position redraws the board, panels
 * and menus.
 */
#include "frontend/gui/main_window.h"

#include "frontend/book/book_learning.h"
#include "frontend/files/file_error.h"
#include "frontend/files/file_io.h"
#include "frontend/files/game_file.h"
#include "frontend/files/paste.h"
#include "frontend/files/transcript.h"
#include "frontend/resources/user_data.h"
#include "frontend/gui/board_picture.h"
#include "frontend/gui/cursors.h"
#include "frontend/gui/data_files.h"
#include "frontend/gui/texts.h"
#include "frontend/link/computer_turn.h"
#include "frontend/model/move_text.h"
#include "frontend/model/turn.h"

#include <gdkmm/seat.h>
#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <gdkmm/clipboard.h>
#include <gdkmm/contentprovider.h>
#include <gtkmm/colorchooserdialog.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/messagedialog.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace mivaro {

// The turn is polled this often: the engine's answer is seen within a
// frame, and an idle program costs nothing worth measuring.
static constexpr unsigned POLL_MS = 10;
// A game-end message stays up this long before the title returns.
static constexpr unsigned MESSAGE_MS = 2600;

// Rgb channels run 0 to 65535, so each one is divided down to GDK's 0 to 1 range.
static Gdk::RGBA to_rgba(const Rgb& c)
{
	Gdk::RGBA rgba;
	rgba.set_rgba(c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
	return rgba;
}

static Rgb to_rgb(const Gdk::RGBA& c)
{
	// Clamped, then rounded to 16 bits: 0.5 becomes lround(32767.5) = 32768, and that value comes
	// back to 32768 again through to_rgba.
	auto part = [](double v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
	return {part(c.get_red()), part(c.get_green()), part(c.get_blue())};
}

// A dialog is deleted once its response has been handled: deleting it from
// inside its own signal pulls the widget from under GTK.
static void delete_later(Gtk::Window* dialog)
{
	// Hidden at once, so the dialog disappears now even though deleting it waits for the idle
	// callback.
	dialog->hide();
	Glib::signal_idle().connect_once([dialog] { delete dialog; });
}

MainWindow::MainWindow(Language language, const std::string& engine, const std::string& game_file,
                       const std::string& preferences_folder, const LoadedOptions& preferences)
	: language_(language), options_(preferences.options), preferences_folder_(preferences_folder), tools_(language)
{
	set_title(text(Text::title, language));
	set_show_menubar(true);
	title_.set_text(text(Text::title, language));
	title_.add_css_class("title-3");
	for (PlayerPanel& panel : players_) side_.append(panel);
	// The panels go in first and the title is prepended, so it ends up above them.
	side_.prepend(title_);
	side_.append(tools_);
	side_.set_size_request(220, -1);
	layout_.append(board_);
	layout_.append(side_);
	layout_.set_margin(8);
	set_child(layout_);
	set_default_size(640, 420);

	board_.signal_square_clicked().connect(sigc::mem_fun(*this, &MainWindow::on_square));
	board_.signal_square_dragged().connect([this](int sq) {
		// While dragging, only squares that differ from the tool are painted, so passing over
		// squares that are already painted causes no redraw.
		if (mode_ == Mode::editor && game_.bopb.board[sq] != tools_.tool()) on_square(sq, false);
	});
	for (PlayerPanel& panel : players_) {
		panel.ok_button().signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::confirm));
		panel.move_field().signal_changed().connect(sigc::mem_fun(*this, &MainWindow::on_move_typed));
		panel.move_field().signal_activate().connect(sigc::mem_fun(*this, &MainWindow::confirm));
	}
	auto keys = Gtk::EventControllerKey::create();
	// The capture phase lets on_key see keys before a focused move field does; on_key returns
	// false for keys it leaves to others.
	keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
	keys->signal_key_pressed().connect(sigc::mem_fun(*this, &MainWindow::on_key), false);
	add_controller(keys);
	tools_.signal_ok().connect([this] {
		if (mode_ == Mode::editor) finish_editor();
		else if (mode_ == Mode::playback) finish_playback();
	});
	tools_.signal_tool().connect([this](PieceType) { update_cursor(); });
	tools_.signal_fill().connect([this](PieceType piece) {
		if (mode_ != Mode::editor) return;
		// Rows and columns 1 to 8 through square_of cover the playing squares only; the cells
		// around them are not touched.
		for (int r = 1; r <= 8; ++r)
			for (int c = 1; c <= 8; ++c) game_.bopb.board[square_of(r, c)] = piece;
		show_position(false);
	});
	tools_.signal_playback().connect([this](Playback step) {
		// playback_step answers true only when the position moved, and only then is the board
		// redrawn.
		if (mode_ == Mode::playback && playback_step(game_, step)) show_position(false);
	});

	board_.set_colours({to_rgba(options_.board), to_rgba(options_.black), to_rgba(options_.white)});
	board_.set_show_book(options_.show_book);
	ranking_.network = options_.network;
	// The actions must exist before anything looks them up in actions_, such as the documentation
	// entry below or update_actions.
	add_actions();
	// Qualified to call the free function that resets the game data; the member new_game would
	// open the settings dialog.
	mivaro::new_game(game_, now());
	// The engine's own options file gives the dialog its first values.
	if (!engine.empty()) engine_settings_ = load_engine_settings(folder_of(engine) + "/vexo.ini");
	// The level read from vexo.ini goes into the game record, so the first settings dialog starts
	// from the engine's own values.
	take_engine_level(game_.rec, engine_settings_);
	start_engine(engine);
	shipped_book_ = book_files_for(engine);
	downloaded_book_ = user_data_file("kvbook.bin");
	load_book();
	documentation_ = documentation_for(engine);
	actions_["documentation"]->set_enabled(!documentation_.empty());
	if (options_.network && !options_.book_address.empty()) start_book_update();
	// poll returns true, so this timer keeps running until the destructor disconnects it.
	poll_timer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &MainWindow::poll), POLL_MS);
	// Once the window is up: the game asked for, or a new game with its
	// settings dialog; then any warning about the preferences.
	Glib::signal_idle().connect_once([this, game_file, warning = preferences.warning] {
		if (game_file.empty()) new_game();
		else open_game(game_file);
		if (!warning.empty()) alert(warning);
	});
}

// A menu item's text as a dialog's title: without its mnemonic and the
// ellipsis that promises the dialog.
std::string MainWindow::window_title(Text item) const
{
	// For "_Open…" this gives "Open": the underscore is erased and the ellipsis, three bytes in
	// UTF-8, is cut from the end.
	std::string title = text(item, language_);
	std::erase(title, '_');
	if (title.size() >= 3 && title.compare(title.size() - 3, 3, "…") == 0) title.resize(title.size() - 3);
	return title;
}

void MainWindow::save_preferences()
{
	// The board holds the colours the user last chose, so they are copied back into options_
	// before saving.
	const BoardColours& colours = board_.colours();
	options_.board = to_rgb(colours[0]);
	options_.black = to_rgb(colours[1]);
	options_.white = to_rgb(colours[2]);
	const std::string failure = save_options(options_, preferences_folder_, language_);
	if (!failure.empty()) tools_.show_status(failure, "");
}

// The downloaded book, when there is a sound one, comes before the shipped
// one; a book the user made (kvbookx.bin) before both.
void MainWindow::load_book()
{
	// Starting again from the shipped files each time means a downloaded book that has become
	// unreadable is no longer used as the fallback.
	book_files_ = shipped_book_;
	if (access(downloaded_book_.c_str(), R_OK) == 0) book_files_.fallback = downloaded_book_;
	std::string refused;
	book_ = load_books(book_files_, refused);
	if (!refused.empty()) tools_.show_status(refused, "");
}

void MainWindow::start_book_update()
{
	tools_.show_status(text(Text::updating_book, language_), "");
	// The result of mkdir is not checked: a folder that is already there is the usual case.
	mkdir(folder_of(downloaded_book_).c_str(), 0755);
	BookUpdateRequest request{options_.book_address, downloaded_book_};
	// The worker holds a pointer to cancel_update_, so that member must outlive the download; the
	// destructor waits for this.
	request.cancel = &cancel_update_;
	book_update_ = mivaro::start_book_update(request);
}

// The download's end, seen from the main loop: a new book is loaded; a
// failure leaves the old one, with a line in the status for the curious.
void MainWindow::check_book_update()
{
	// wait_for with zero seconds polls without blocking. get() leaves the future invalid, so each
	// result is handled only once.
	if (!book_update_.valid() || book_update_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
	const BookUpdateResult result = book_update_.get();
	// The first status line is cleared in every case; the second shows the detail only on failure.
	tools_.show_status("", result.outcome == BookUpdateOutcome::failed ? result.detail : "");
	if (result.outcome == BookUpdateOutcome::updated) load_book();
}

void MainWindow::alert(const std::string& message)
{
	auto* dialog = new Gtk::MessageDialog(*this, message, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::OK, true);
	dialog->signal_response().connect([dialog](int) { delete_later(dialog); });
	dialog->present();
}

MainWindow::~MainWindow()
{
	// Setting the flag first lets the download stop early, and the wait keeps the worker from
	// touching cancel_update_ after the window is gone.
	cancel_update_ = true;
	if (book_update_.valid()) book_update_.wait();
	poll_timer_.disconnect();
	message_timer_.disconnect();
	link_.quit();
}

std::uint32_t MainWindow::now() const
{
	using namespace std::chrono;
	const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
	// Multiplying before dividing keeps the millisecond precision: 1500 ms gives 1.5 ×
	// TICKS_PER_SECOND ticks.
	return static_cast<std::uint32_t>(ms * TICKS_PER_SECOND / 1000);
}

void MainWindow::start_engine(const std::string& engine)
{
	// start is not tried when there is no engine path; engine_ok_ then stays false, and poll does
	// not report the engine stopping.
	engine_ok_ = !engine.empty() && link_.start(engine, engine_arguments(options_.show_search));
	if (engine_ok_) return;
	// With no path, the message names vexo; otherwise it carries the link's own error, cut to fit
	// the 512-byte buffer.
	const std::string reason = engine.empty() ? "vexo" : link_.error();
	char message[512];
	std::snprintf(message, sizeof message, text(Text::no_engine, language_), reason.c_str());
	tools_.show_status(message, "");
}

// One pass of the main loop's work: the search report, the computer's turn
// and a confirmed move, and the running clock.
bool MainWindow::poll()
{
	// exchange reads and clears the flag in one step, so each report is shown once even if the
	// engine sets the flag again meanwhile.
	if (state_.stat_changed.exchange(false)) {
		const SearchReport report = copy_report(state_);
		// A book move is reported even when the search display is off.
		if (options_.show_search || report.themove.depth == DEPTH_BOOK) tools_.show_status(report.stat1, report.stat2);
	}
	if (engine_ok_ && link_.ended()) {
		// Cleared so the stopped-engine message appears only once.
		engine_ok_ = false;
		char message[512];
		std::snprintf(message, sizeof message, text(Text::engine_stopped, language_), link_.error().c_str());
		tools_.show_status(message, "");
	}
	check_book_update();
	// Outside play, the turn does not advance and the clock does not run; returning true keeps the
	// timer alive.
	if (mode_ != Mode::play) return true;
	// The turning discs finish before the next move is played.
	const StateType st = state_.st;
	if (!board_.animating() && (st == SCom || st == SComDone || st == SOk)) {
		// The book is passed only when one was loaded; put_move gets null otherwise.
		const bool played = put_move(state_, game_, link_, ranking_, now(), book_ ? &*book_ : nullptr);
		if (played) after_move(true);
		else update_actions();
	}
	if (state_.st != SEnd) show_clock();
	return true;
}

void MainWindow::show_clock()
{
	std::string shown;
	// dturn is 1 or 2, so the panel index is one less.
	if (updated_time(game_.clocks, now(), shown)) players_[game_.clocks.dturn - 1].set_clock(shown);
}

// After a move: the mover's field shows it, then the next turn is shown.
void MainWindow::after_move(bool animate)
{
	// cur_idx points past the last played move; a move counts only from start_idx on. For example,
	// cur_idx 5 shows entry 4.
	const int played = game_.rec.cur_idx - 1;
	if (played >= game_.rec.start_idx) {
		const MoveType mv = game_.rec.moves[played].line[0];
		const int mover = game_.rec.moves[played].color;
		// typing_ makes on_move_typed ignore the change signal raised by filling the field.
		typing_ = true;
		players_[mover - 1].set_move_text(mv == PASS ? text(Text::pass_text, language_) : mv_to_str(mv), false);
		typing_ = false;
	}
	show_position(animate);
	if (state_.st == SEnd) game_over();
}

// The board with its marks, the book, the counts and clocks, the panels'
// state and the menus, for the position in game_ and the turn in state_.
void MainWindow::show_position(bool animate)
{
	Cells cells = game_.bopb.board;
	// The person's cues (legal marks, the selection frame) appear only in play and from SNoInp on.
	const bool person = mode_ == Mode::play && state_.st >= SNoInp;
	if (options_.show_legal && person)
		for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq)
			if (is_square(sq) && cells[sq] == EMPTY && m_examine(game_.bopb, sq) > 0) cells[sq] = MARK;
	// The click sounds only when show reports discs turning over, so Shift, which turns the
	// animation off, also silences it.
	if (board_.show(cells, animate && !shift_held()) && options_.flip_sound) sound_.play();
	board_.set_selection(person && state_.te > 0 ? state_.te.load() : 0);
	show_book_marks();
	show_players();
	update_actions();
}

// Shift held while a move is shown skips the animation.
bool MainWindow::shift_held() const
{
	const auto seat = get_display()->get_default_seat();
	// With no seat or keyboard, Shift counts as not held.
	const auto keyboard = seat ? seat->get_keyboard() : Glib::RefPtr<Gdk::Device>();
	return keyboard && (keyboard->get_modifier_state() & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
}

void MainWindow::show_book_marks()
{
	// Outside play, or without a book, the board is told there are no book values.
	if (!book_ || mode_ != Mode::play) {
		board_.set_book(nullptr, game_.bopb.turn, game_.bopb.discs);
		return;
	}
	// A copy of the generator: looking for the display must not change
	// the computer's choices.
	Random random = game_.random;
	BookVal val;
	BookChoice choice;
	search_book(*book_, game_.bopb, random, val, choice);
	board_.set_book(&val, game_.bopb.turn, game_.bopb.discs);
}

void MainWindow::show_players()
{
	// Panel 0 is black and panel 1 white; the same order is used for the names, the counts and
	// bwtick.
	const PieceType colours[] = {BLACK, WHITE};
	const Text names[] = {Text::black, Text::white};
	for (int i = 0; i < 2; ++i) {
		const bool person = is_human(game_.rec, colours[i]);
		std::string title = text(names[i], language_);
		if (!person) title += text(Text::computer_suffix, language_);
		players_[i].set_player(title, person, i == 0 ? Gdk::RGBA("#111111") : Gdk::RGBA("#eeeeee"));
		players_[i].set_count(disc_count(game_.bopb, colours[i]));
		std::string shown;
		time_string(shown, game_.clocks.bwtick[static_cast<std::size_t>(i)]);
		players_[i].set_clock(shown);
		const bool to_move = mode_ == Mode::play && state_.st != SEnd && game_.bopb.turn == colours[i];
		players_[i].set_active(to_move);
		// OK can be pressed only by the side to move, and only in SInp.
		players_[i].set_ok_enabled(to_move && state_.st == SInp);
	}
	if (mode_ == Mode::play && state_.st >= SNoInp) {
		const MoveType te = state_.te;
		typing_ = true;
		// The tentative move te fills the field of the side to move; the second argument is true
		// only when there is one.
		players_[game_.bopb.turn - 1].set_move_text(te == NO_MOVE ? "" : te == PASS ? text(Text::pass_text, language_) : mv_to_str(te), te != NO_MOVE);
		typing_ = false;
	}
}

void MainWindow::game_over()
{
	const int message = end_message(game_);
	// end_message codes 5, 6 and 7 pick their own texts; any other code shows the draw text.
	put_message(message == 5 ? Text::black_wins : message == 6 ? Text::white_wins : message == 7 ? Text::computer_wins : Text::draw);
	const int black = disc_count(game_.bopb, BLACK), white = disc_count(game_.bopb, WHITE);
	// Only a game against exactly one person is reported; the score is that person's disc lead,
	// for example +16 for black with 40 to 24.
	if (game_.rec.human_black != game_.rec.human_white)
		report_final(ranking_, game_.rec.human_black ? black - white : white - black);
	// The computer varies its book play after a game it did not win.
	std::string learned;
	if (!game_.rec.human_black && black <= white) learned = check_lib_line(game_, book_, false, book_files_);
	// When the computer plays both sides, this result replaces the black one in the status line.
	if (!game_.rec.human_white && white <= black) learned = check_lib_line(game_, book_, true, book_files_);
	if (!learned.empty()) tools_.show_status("", learned);
}

void MainWindow::put_message(Text message)
{
	title_.set_text(text(message, language_));
	title_.add_css_class("accent");
	// The previous timer is dropped, so an earlier message cannot restore the title too soon.
	message_timer_.disconnect();
	message_timer_ = Glib::signal_timeout().connect([this] {
		title_.set_text(text(Text::title, language_));
		title_.remove_css_class("accent");
		// Returning false makes the timeout fire once.
		return false;
	}, MESSAGE_MS);
}

void MainWindow::on_square(int sq, bool double_click)
{
	// While the picture is shown, a click only takes it away.
	if (board_.showing_picture()) {
		board_.hide_picture();
		return;
	}
	if (mode_ == Mode::editor) {
		// In the editor a click on the frame (-1) paints nothing.
		if (sq > 0) {
			game_.bopb.board[sq] = tools_.tool();
			show_position(false);
		}
		return;
	}
	// Moves are taken only on a person's turn, from SNoInp on.
	if (mode_ != Mode::play || state_.st < SNoInp) return;
	if (sq < 0) {
		select_cell(NO_MOVE);
		return;
	}
	const auto mv = static_cast<MoveType>(sq);
	// A double click confirms only a square that is already selected and has made the state SInp.
	if (state_.st == SInp && mv == state_.te && double_click) confirm();
	else if (options_.one_click) {
		// With one-click play, only an empty square with flips is played; any other click does
		// nothing.
		if (game_.bopb.board[sq] == EMPTY && m_examine(game_.bopb, sq) > 0) {
			select_cell(mv);
			confirm();
		}
	} else select_cell(mv);
}

// The move field, the board's frame and the OK button follow the selected
// move; only a legal selection can be confirmed.
void MainWindow::select_cell(MoveType mv)
{
	select_move(state_, game_, mv);
	// markc2_ keeps the last real square as the start point for arrow keys; values not above 0
	// leave it and clear the frame.
	if (mv > 0) markc2_ = mv;
	show_players();
	board_.set_selection(mv > 0 ? mv : 0);
}

void MainWindow::confirm()
{
	// update_actions follows a confirmed move, so the menus and the cursor see the new state.
	if (mode_ == Mode::play && confirm_move(state_)) update_actions();
}

void MainWindow::on_move_typed()
{
	// typing_ filters out changes made by the program; field edits are read only on a person's
	// turn.
	if (typing_ || mode_ != Mode::play || state_.st < SNoInp) return;
	const MoveType mv = text_to_mv(players_[game_.bopb.turn - 1].move_text());
	select_move(state_, game_, mv);
	if (mv > 0) markc2_ = mv;
	board_.set_selection(mv > 0 ? mv : 0);
	// OK follows whether the typed text became a move that can be confirmed.
	players_[game_.bopb.turn - 1].set_ok_enabled(state_.st == SInp);
}

bool MainWindow::on_key(guint key, guint, Gdk::ModifierType)
{
	// Any key also just takes the picture away.
	if (board_.showing_picture()) {
		board_.hide_picture();
		return true;
	}
	if (key == GDK_KEY_Escape) {
		if (state_.st == SComThinking) link_.abort_com_move();
		// Escape is consumed only while the computer thinks; otherwise it passes on.
		return state_.st == SComThinking;
	}
	if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) {
		if (mode_ == Mode::editor) finish_editor();
		else if (mode_ == Mode::playback) finish_playback();
		else if (state_.st == SInp) confirm();
		else return false;
		return true;
	}
	int delta = 0;
	switch (key) {
	case GDK_KEY_Left: delta = -1; break;
	case GDK_KEY_Right: delta = 1; break;
	// Rows are 9 apart in the square numbering, so ±9 moves one row and ±1 one column.
	case GDK_KEY_Up: delta = -9; break;
	case GDK_KEY_Down: delta = 9; break;
	default: return false;
	}
	// Only a person's turn takes a selection: while the computer's move is
	// pending or the game is over, a selection would stop or restart play.
	if (mode_ != Mode::play || state_.st < SNoInp) return false;
	const int sq = markc2_ + delta;
	// A step onto a cell that is not a square is refused, and the selection stays where it was.
	if (is_square(sq)) select_cell(static_cast<MoveType>(sq));
	return true;
}

void MainWindow::add_actions()
{
	const std::pair<const char*, void (MainWindow::*)()> commands[] = {
		{"open", &MainWindow::choose_game_to_open},    {"save", &MainWindow::choose_where_to_save},
		{"paste-moves", &MainWindow::paste_moves_command}, {"game-record", &MainWindow::show_game_record},
		{"new", &MainWindow::new_game},           {"edit-position", &MainWindow::start_editor},
		{"playback", &MainWindow::start_playback}, {"game-settings", &MainWindow::game_settings},
		{"quit", &MainWindow::quit},               {"undo", &MainWindow::undo},
		{"pass", &MainWindow::pass},               {"about", &MainWindow::about},
		{"documentation", &MainWindow::documentation},
	};
	// Plain commands come from the table; actions that take an argument get lambdas below.
	for (const auto& [name, command] : commands) actions_[name] = add_action(name, sigc::mem_fun(*this, command));
	actions_["copy-board"] = add_action("copy-board", sigc::mem_fun(*this, &MainWindow::copy_board));
	actions_["copy-transcript"] = add_action("copy-transcript", [this] { copy_transcript(false); });
	actions_["copy-transcript-text"] = add_action("copy-transcript-text", [this] { copy_transcript(true); });
	const char* colour_actions[] = {"board-colour", "black-colour", "white-colour"};
	// Indexes 0 to 2 follow the board, black and white order of BoardColours.
	for (int which = 0; which < 3; ++which)
		actions_[colour_actions[which]] = add_action(colour_actions[which], [this, which] { choose_colour(which); });
	add_toggle("show-legal", options_.show_legal, &MainWindow::redraw_marks);
	add_toggle("show-book", options_.show_book, &MainWindow::redraw_marks);
	add_toggle("one-click", options_.one_click, nullptr);
	add_toggle("show-search", options_.show_search, &MainWindow::on_show_search);
	add_toggle("network", options_.network, &MainWindow::on_network);
	add_toggle("flip-sound", options_.flip_sound, nullptr);
}

void MainWindow::add_toggle(const char* name, bool& flag, void (MainWindow::*changed)())
{
	auto action = Gio::SimpleAction::create_bool(name, flag);
	// flag refers to a member of options_, which lives as long as the window. The state is flipped
	// here by hand, saved at once, and only then is the follow-up called.
	action->signal_activate().connect([this, action, &flag, changed](const Glib::VariantBase&) {
		flag = !flag;
		action->set_state(Glib::Variant<bool>::create(flag));
		save_preferences();
		if (changed != nullptr) (this->*changed)();
	});
	add_action(action);
	actions_[name] = action;
}

// Undo only when there is a person's move to go back to, Pass only when
// the person to move has none, and the move menu not while the engine
// searches.
void MainWindow::update_actions()
{
	const StateType st = state_.st;
	const bool playing = mode_ == Mode::play;
	actions_["undo"]->set_enabled(playing && game_.undo_to >= 0);
	actions_["pass"]->set_enabled(playing && st >= SNoInp && game_.pmovecnt == 0);
	// Preference toggles are locked while the engine searches.
	for (const char* name : {"show-legal", "show-book", "one-click", "show-search", "network", "flip-sound"})
		actions_[name]->set_enabled(st != SComThinking);
	// Outside play, Undo and the commands that start play are all disabled; in play their state is
	// decided again above and below.
	for (const char* name : {"new", "edit-position", "playback", "game-settings", "undo"})
		if (!playing) actions_[name]->set_enabled(false);
	if (playing)
		for (const char* name : {"new", "edit-position", "playback", "game-settings"}) actions_[name]->set_enabled(true);
	update_cursor();
}

void MainWindow::update_cursor()
{
	// The cursor shows the editor's tool, a busy pointer while the computer thinks, or a disc of
	// the side to move on a person's turn.
	if (mode_ == Mode::editor) board_.set_cursor(piece_cursor(board_.colours(), tools_.tool()));
	else if (mode_ == Mode::play && state_.st == SComThinking) board_.set_cursor("wait");
	else if (mode_ == Mode::play && state_.st >= SNoInp) board_.set_cursor(piece_cursor(board_.colours(), static_cast<PieceType>(game_.bopb.turn)));
	else board_.set_cursor("default");
}

void MainWindow::copy_board()
{
	// The picture is taken from the game's board, not from the displayed cells, so legal-move
	// marks are left out.
	const auto png = picture_png(board_.colours(), picture_of(game_.bopb.board));
	get_clipboard()->set_content(Gdk::ContentProvider::create("image/png", png));
}

// Board, black or white: the colour chooser, then everything drawn again.
void MainWindow::choose_colour(int which)
{
	const Text prompts[] = {Text::board_colour, Text::black_colour, Text::white_colour};
	auto* chooser = new Gtk::ColorChooserDialog(window_title(prompts[which]), *this);
	chooser->set_modal(true);
	chooser->set_use_alpha(false);
	// The chooser opens on the current colour, without alpha, since the colours are saved as RGB.
	chooser->set_rgba(board_.colours()[static_cast<std::size_t>(which)]);
	chooser->signal_response().connect([this, chooser, which](int response) {
		if (response == Gtk::ResponseType::OK) {
			BoardColours colours = board_.colours();
			colours[static_cast<std::size_t>(which)] = chooser->get_rgba();
			board_.set_colours(colours);
			save_preferences();
			show_position(false);
		}
		// The chooser is deleted after any response, including cancel.
		delete_later(chooser);
	});
	chooser->present();
}

void MainWindow::redraw_marks()
{
	board_.set_show_book(options_.show_book);
	show_position(false);
}

void MainWindow::on_show_search()
{
	// The engine's verbosity follows the toggle; turning it off also clears the status lines.
	link_.command(options_.show_search ? "verbose 2" : "verbose 1");
	if (!options_.show_search) tools_.show_status("", "");
}

void MainWindow::on_network()
{
	ranking_.network = options_.network;
}

// The settings dialog, then `then` with what was chosen; play is held while
// it is open.
void MainWindow::run_settings(bool offer_white_next, std::function<void(const GameSettings&)> then)
{
	// In settings mode poll returns early, which holds play while the dialog is open.
	mode_ = Mode::settings;
	update_actions();
	const GameSettings initial = open_game_settings(game_.rec, engine_settings_, game_.bopb.turn == WHITE, options_.new_seed);
	settings_ = std::make_unique<SettingsDialog>(*this, language_, initial, engine_settings_, offer_white_next);
	settings_->signal_accepted().connect([this, then](const GameSettings& chosen) {
		// Each line that accept_game_settings produces goes to the engine as a command.
		for (const std::string& line : accept_game_settings(chosen, game_.rec, engine_settings_, now())) link_.command(line);
		// Undo is cut off at this point, so it cannot go back past a change of settings.
		game_.undo_to = -1;
		if (options_.new_seed != chosen.new_seed) {
			// new_seed is saved only when the dialog changed it.
			options_.new_seed = chosen.new_seed;
			save_preferences();
		}
		// Back in play before then runs, so its show_position and set_turn see play mode.
		mode_ = Mode::play;
		then(chosen);
	});
	settings_->present();
}

void MainWindow::new_game()
{
	stop_com_move(state_, link_);
	// Arrow keys start from square 5,5 until a square is selected.
	markc2_ = square_of(5, 5);
	// The board and record are reset before the dialog, so it opens over the starting position.
	set_board(game_.bopb);
	init_m_rec(game_);
	file_name_.clear();
	show_position(false);
	run_settings(false, [this](const GameSettings&) {
		mivaro::new_game(game_, now());
		link_.command("init");
		set_turn(state_, game_, now());
		const bool one_person = game_.rec.human_black != game_.rec.human_white;
		const bool long_enough = engine_settings_.play_type == PlayType::level || str_to_sec(engine_settings_.time_text) >= 60;
		// Ranked only with one person against an engine level of 20 or more, and a level game or
		// at least 60 seconds on the clock.
		ranking_.ranked_game = one_person && game_.rec.engine_level >= 20 && long_enough ? 1 : 0;
		tools_.show_search();
		show_position(false);
		// A start position with no moves for either side ends the game at once.
		if (state_.st == SEnd) game_over();
	});
}

void MainWindow::game_settings()
{
	stop_com_move(state_, link_);
	// Changing settings mid-game unranks it.
	ranking_.ranked_game = 0;
	run_settings(false, [this](const GameSettings&) {
		set_turn(state_, game_, now());
		show_position(false);
	});
}

void MainWindow::undo()
{
	if (!undo_move(state_, game_, link_, now())) return;
	ranking_.ranked_game = 0;
	show_position(false);
}

void MainWindow::pass()
{
	// The same guards as the enabled Pass action, so a key or menu shortcut cannot pass out of
	// turn.
	if (mode_ != Mode::play || state_.st < SNoInp || game_.pmovecnt != 0) return;
	select_cell(PASS);
	confirm();
}

// The editor and playback hold play: the search stops and the game is not
// ranked any more.
void MainWindow::enter_mode(Mode mode)
{
	stop_com_move(state_, link_);
	ranking_.ranked_game = 0;
	mode_ = mode;
	if (mode == Mode::editor) tools_.show_editor();
	else tools_.show_playback();
	show_position(false);
}

void MainWindow::start_editor()
{
	enter_mode(Mode::editor);
}

void MainWindow::finish_editor()
{
	tools_.show_search();
	int discs = 0;
	for (int sq = square_of(1, 1); sq <= square_of(8, 8); ++sq)
		if (game_.bopb.board[sq] == BLACK || game_.bopb.board[sq] == WHITE) ++discs;
	// The suggested side to move follows the disc count: 4 discs give black, 5 give white. The
	// dialog may change it.
	game_.bopb.turn = discs % 2 == 1 ? WHITE : BLACK;
	run_settings(true, [this](const GameSettings& chosen) {
		game_.bopb.turn = chosen.white_to_move ? WHITE : BLACK;
		// The edited position becomes the start of a new record, with no file name, and the engine
		// is given the board.
		init_m_rec(game_);
		file_name_.clear();
		link_.set_board(game_.bopb);
		set_turn(state_, game_, now());
		show_position(false);
		if (state_.st == SEnd) game_over();
	});
}

void MainWindow::start_playback()
{
	enter_mode(Mode::playback);
}

void MainWindow::finish_playback()
{
	tools_.show_search();
	auto resume = [this](const GameSettings&) {
		mode_ = Mode::play;
		link_.set_board(game_.bopb);
		set_turn(state_, game_, now());
		show_position(false);
	};
	// The computer to move: the user may first choose who plays from here.
	if (!is_human(game_.rec, game_.bopb.turn) && has_move(game_.bopb)) run_settings(false, resume);
	else resume(GameSettings{});
}

void MainWindow::quit()
{
	stop_com_move(state_, link_);
	// The search is stopped first, so the engine is not quit in the middle of a move.
	link_.quit();
	close();
}

void MainWindow::about()
{
	auto* dialog = new Gtk::MessageDialog(*this, text(Text::title, language_), false, Gtk::MessageType::INFO, Gtk::ButtonsType::OK, true);
	dialog->set_secondary_text(text(Text::about_text, language_));
	dialog->signal_response().connect([dialog](int) { delete_later(dialog); });
	dialog->present();
}

void MainWindow::documentation()
{
	// The README path is handed to the desktop as a file URI.
	if (!documentation_.empty()) gtk_show_uri(GTK_WINDOW(gobj()), Glib::filename_to_uri(documentation_).c_str(), GDK_CURRENT_TIME);
}

// The game files' suffix, which the open dialog looks for.
static constexpr const char* GAME_SUFFIX = ".mivaro";

// Reads into a record of its own: a file that fails leaves the game in play
// as it was.
void MainWindow::open_game(const std::string& path)
{
	stop_com_move(state_, link_);
	GameRecType rec;
	const FileError error = read_game_file(path, rec);
	if (error.failed()) {
		alert(file_error_text(error, language_));
		// When mode_ is settings but no settings dialog has been made, a new game is started
		// instead.
		if (mode_ == Mode::settings && !settings_) new_game();
		return;
	}
	game_.rec = rec;
	file_name_ = path;
	ranking_.ranked_game = 0;
	// The position is rebuilt from the record up to its current index, and the engine gets the
	// same board.
	back_game_to(game_, game_.rec.cur_idx);
	link_.set_board(game_.bopb);
	auto resume = [this](const GameSettings&) {
		mode_ = Mode::play;
		set_turn(state_, game_, now());
		tools_.show_search();
		// after_move without animation shows the last move in the mover's field and draws the
		// position.
		after_move(false);
	};
	// The computer to move: the user may first choose who plays from here.
	if (!is_human(game_.rec, game_.bopb.turn) && has_move(game_.bopb)) run_settings(false, resume);
	else resume(GameSettings{});
}

void MainWindow::choose_game_to_open()
{
	// The search stops before the dialog, so no computer move lands while the user chooses.
	stop_com_move(state_, link_);
	auto* chooser = new Gtk::FileChooserDialog(*this, window_title(Text::open), Gtk::FileChooser::Action::OPEN, true);
	chooser->add_button("_Cancel", Gtk::ResponseType::CANCEL);
	chooser->add_button(text(Text::open, language_), Gtk::ResponseType::ACCEPT);
	auto games = Gtk::FileFilter::create();
	games->set_name(text(Text::game_files, language_));
	games->add_pattern(std::string("*") + GAME_SUFFIX);
	chooser->add_filter(games);
	auto all = Gtk::FileFilter::create();
	all->set_name("*");
	all->add_pattern("*");
	chooser->add_filter(all);
	chooser->set_modal(true);
	chooser->signal_response().connect([this, chooser](int response) {
		// The file is read before delete_later, while the chooser still exists.
		const auto file = chooser->get_file();
		delete_later(chooser);
		if (response == Gtk::ResponseType::ACCEPT && file) open_game(file->get_path());
	});
	chooser->present();
}

void MainWindow::choose_where_to_save()
{
	auto* chooser = new Gtk::FileChooserDialog(*this, window_title(Text::save), Gtk::FileChooser::Action::SAVE, true);
	chooser->add_button("_Cancel", Gtk::ResponseType::CANCEL);
	chooser->add_button(text(Text::save, language_), Gtk::ResponseType::ACCEPT);
	chooser->set_modal(true);
	// A game already saved or opened is offered under its own name; otherwise a default name with
	// the game suffix.
	if (!file_name_.empty()) chooser->set_file(Gio::File::create_for_path(file_name_));
	else chooser->set_current_name(std::string(text(Text::default_file_name, language_)) + GAME_SUFFIX);
	chooser->signal_response().connect([this, chooser](int response) {
		const auto file = chooser->get_file();
		delete_later(chooser);
		if (response == Gtk::ResponseType::ACCEPT && file) save_game(file->get_path());
	});
	chooser->present();
}

void MainWindow::save_game(const std::string& path)
{
	const FileError error = write_game_file(path, game_.rec);
	// file_name_ changes only when the write succeeded.
	if (error.failed()) alert(file_error_text(error, language_));
	else file_name_ = path;
}

// The set-up discs and the moves up to the current position, numbered.
PictureSquares MainWindow::transcript_picture() const
{
	const TranscriptCells cells = transcript_cells(game_.rec);
	PictureSquares squares;
	for (int sq = 0; sq < BOARD_CELLS; ++sq) {
		squares[sq].piece = cells[sq].disc;
		// Only squares with a move number get a label; set-up discs show only the disc.
		if (cells[sq].move > 0) squares[sq].label = std::to_string(cells[sq].move);
	}
	return squares;
}

void MainWindow::copy_transcript(bool with_text)
{
	std::vector<Glib::RefPtr<Gdk::ContentProvider>> formats;
	if (with_text) {
		const std::string transcript = transcript_text(game_.rec, '\n');
		// With text, the plain transcript is offered beside the PNG, and the receiver picks the
		// format.
		formats.push_back(Gdk::ContentProvider::create("text/plain;charset=utf-8", Glib::Bytes::create(transcript.data(), transcript.size())));
	}
	formats.push_back(Gdk::ContentProvider::create("image/png", picture_png(board_.colours(), transcript_picture())));
	get_clipboard()->set_content(Gdk::ContentProvider::create(formats));
}

void MainWindow::paste_moves_command()
{
	stop_com_move(state_, link_);
	get_clipboard()->read_text_async([this](const Glib::RefPtr<Gio::AsyncResult>& result) {
		Glib::ustring pasted;
		try {
			pasted = get_clipboard()->read_text_finish(result);
		} catch (const Glib::Error&) {
			// A clipboard without text pastes nothing.
		}
		// Checked after the read, since the mode may have changed while the clipboard answered.
		if (mode_ != Mode::play) return;
		if (paste_moves(game_, pasted.raw()) > 0) {
			// Pasted moves make both sides human and unrank the game, and the position is rebuilt
			// to the record's current index.
			game_.rec.human_black = game_.rec.human_white = true;
			ranking_.ranked_game = 0;
			back_game_to(game_, game_.rec.cur_idx);
		}
		// Even when nothing was pasted, the engine's board and the turn are set again, since the
		// search was stopped above.
		link_.set_board(game_.bopb);
		set_turn(state_, game_, now());
		after_move(false);
	});
}

// The transcript on the board until a click or a key.
void MainWindow::show_game_record()
{
	// The record stays up until the next click or key, which on_square and on_key take to hide it.
	board_.show_picture(transcript_picture());
}

} // namespace mivaro
