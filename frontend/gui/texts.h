// The window's words: menus, titles, messages and dialog labels, English and
// French side by side, looked up by name.
#pragma once

#include "frontend/resources/language.h"

namespace mivaro {

enum class Text {
	// titles and game-end messages
	title,
	black,
	white,
	computer_suffix,
	black_wins,
	white_wins,
	computer_wins,
	draw,
	pass_text,
	// menus
	menu_game,
	menu_edit,
	menu_move,
	menu_help,
	new_game,
	open,
	save,
	edit_position,
	game_record,
	playback,
	game_settings,
	board_colour,
	black_colour,
	white_colour,
	quit,
	undo,
	copy_board,
	copy_transcript,
	copy_transcript_text,
	paste_moves,
	pass,
	show_legal,
	show_search,
	show_book,
	one_click,
	network,
	flip_sound,
	documentation,
	about,
	// player panels and the tool panel
	ok,
	discs,
	clock,
	move,
	updating_book,
	editor_hint,
	playback_hint,
	// the game-settings dialog
	settings_title,
	person_computer,
	computer_person,
	two_persons,
	two_computers,
	level_only,
	game_time,
	move_time,
	level,
	time,
	threads,
	ponder,
	white_next,
	new_seed,
	// alerts
	no_engine,
	engine_stopped,
	about_text,
	game_files,
	default_file_name,
	count
};

const char* text(Text which, Language language);

} // namespace mivaro
