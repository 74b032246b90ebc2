/*
 * Cuts received server text into messages and parses the ones the client acts on.
 * GGSAssembler::append buffers bytes in text_ and removes over-long lines. take then moves each
 * complete message out as a vector of lines: a first line plus the lines after it that begin with
 * '|'. ggs_parse_board relies on parse_header to find where the common block starts, then reads
 * the move line, two player lines, the squares and the side to move at fixed offsets from it.
 */
#include "engine/protocols/ggs_message.h"

#include "engine/control/util.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// CR and LF both end a line, so a CRLF pair leaves an empty line between them, which take skips.
bool is_line_end(char c)
{
	return c == '\n' || c == '\r';
}

// The number after the first `skip` characters of `text`; false when
// there is none.
bool read_int(const std::string& text, size_t skip, int* value)
{
	if (skip >= text.size()) return false;
	const char* s = text.c_str() + skip;
	// If parse_int's returned pointer is still at the start, nothing numeric was there.
	return parse_int(s, value) != s;
}

// A rating is written "1800.5" or "(1800.5)".
bool parse_player(const std::string& name, const std::string& rating, GGSPlayer* player)
{
	std::string r = rating;
	r.erase(std::remove(r.begin(), r.end(), '('), r.end());
	r.erase(std::remove(r.begin(), r.end(), ')'), r.end());
	// The rating only has to begin with a number; whatever follows it is not checked.
	if (name.empty() || r.empty() || parse_real(r.c_str(), &player->rating) == r.c_str()) return false;
	player->name = name;
	return true;
}

bool is_square(char c)
{
	return c == '*' || c == 'O' || c == '-';
}

bool is_side(char c)
{
	return c == '*' || c == 'O';
}

// The squares at the characters 4, 6, ..., 18 of the eight rows from
// `first`: a board is drawn "| 1 - - - * O - - - 1".
bool parse_squares(const std::vector<std::string>& message, size_t first, std::string* squares)
{
	squares->clear();
	// Callers ensure message has at least first + 8 lines; only each line's length is checked
	// here.
	for (size_t row = first; row < first + 8; ++row) {
		const std::string& line = message[row];
		if (line.size() < 19) return false;
		for (size_t c = 4; c <= 18; c += 2) {
			if (!is_square(line[c])) return false;
			squares->push_back(line[c]);
		}
	}
	return true;
}

// "| 12: f5/1.23/4.56": a number, then the move from the seventh character
// up to its first slash.
std::string move_of_line(const std::string& line)
{
	// With six characters or fewer there is no move and the result is empty; with no slash, the
	// rest of the line is returned whole.
	if (line.size() <= 6) return "";
	const std::string rest = line.substr(6);
	return rest.substr(0, rest.find('/'));
}

// "|name (rating) * clock"
bool parse_player_line(const std::string& line, GGSPlayer* player, char* colour, GGSClock* clock)
{
	if (line.empty() || line[0] != '|') return false;
	const std::vector<std::string> w = ggs_words(line.substr(1));
	if (w.size() < 4 || w[2].size() != 1 || !is_side(w[2][0])) return false;
	*colour = w[2][0];
	// colour is already written even when the player or clock then fails to parse.
	return parse_player(w[0], w[1], player) && ggs_parse_clock(w[3], clock);
}

// The moves of a join and its initial position; false when unreadable.
bool parse_join_moves(const std::vector<std::string>& message, GGSBoard* board, int n)
{
	if (message.size() < static_cast<size_t>(17 + n) || !parse_squares(message, 6, &board->initial_board)) return false;
	if (message[16].size() < 2 || !is_side(message[16][1])) return false;
	board->initial_player = message[16][1];
	for (int i = 0; i < n; ++i) board->moves.push_back(move_of_line(message[17 + i]));
	return true;
}

// The first line of the block that follows the join's moves: from there
// on, joins and updates are drawn alike.
bool parse_header(const std::vector<std::string>& message, GGSBoard* board, size_t* h)
{
	const std::vector<std::string> w = ggs_words(message[0]);
	if (w.size() < 5 || w[0] != "/os:") return false;
	board->join = w[1] == "join";
	board->update = w[1] == "update";
	if (!board->join && !board->update) return false;
	board->id = w[2];
	board->type = ggs_parse_game_type(w[3]);
	// "K?" when the komi is not known yet, else "K" and its value.
	const std::string komi = w[4][0] == 'K' ? w[4].substr(1) : w[4];
	board->komi_known = komi != "?";
	// For example, "K5.5" gives 5.5, while "K?" leaves komi at 0 with komi_known false.
	if (board->komi_known && parse_real(komi.c_str(), &board->komi) == komi.c_str()) return false;
	*h = 1;
	if (board->join) {
		int n;
		if (message.size() < 2 || message[1].empty() || message[1][0] != '|' || !read_int(message[1], 1, &n)) return false;
		if (n < 0 || n > 120) return false;
		if (n > 0 && !parse_join_moves(message, board, n)) return false;
		*h = n > 0 ? 16 + static_cast<size_t>(n) : 2;
	}
	return true;
}

} // namespace

bool GGSAssembler::append(const char* data, size_t size)
{
	// The length of the unfinished line at the end of the text.
	size_t open = 0;
	while (open < text_.size() && !is_line_end(text_[text_.size() - 1 - open])) ++open;
	// A line that was already being dropped when this call began does not turn kept false by
	// itself.
	bool kept = true;
	for (size_t i = 0; i < size; ++i) {
		const char c = data[i];
		if (is_line_end(c)) {
			// The line end is still stored, so the empty line left where a long line was removed
			// is skipped by take.
			dropping_ = false;
			open = 0;
		} else if (dropping_) {
			continue;
		} else if (++open > GGS_LINE_MAX) {
			// The open - 1 characters of this line already stored are erased, so no part of it
			// reaches take; at the 4097th character, 4096 are removed.
			text_.resize(text_.size() - (open - 1));
			dropping_ = true;
			kept = false;
			open = 0;
			continue;
		}
		text_.push_back(c);
	}
	return kept;
}

bool GGSAssembler::take(std::vector<std::string>* message)
{
	size_t begin = 0;
	bool took = false;
	for (;;) {
		while (begin < text_.size() && is_line_end(text_[begin])) ++begin;
		size_t end = begin;
		while (end < text_.size() && !is_line_end(text_[end])) ++end;
		// With no line end after begin, the line is unfinished and stays in text_ for a later
		// append.
		if (end == text_.size()) break;
		// Once a first line is held, a line not starting with '|' begins the next message and is
		// left for the next call.
		if (!lines_.empty() && text_[begin] != '|') break;
		// Lines beyond GGS_MESSAGE_LINES_MAX are consumed but not kept.
		if (lines_.size() < GGS_MESSAGE_LINES_MAX) lines_.push_back(text_.substr(begin, end - begin));
		took = true;
		begin = end;
	}
	while (begin < text_.size() && is_line_end(text_[begin])) ++begin;
	text_.erase(0, begin);
	// The message is complete when the remaining text starts with something other than '|', or
	// when this call took lines and nothing is left. A remaining '|' line, even an unfinished one,
	// may still belong to the message.
	const bool complete = !lines_.empty() && (took || !text_.empty()) && (text_.empty() || text_[0] != '|');
	if (!complete) return false;
	message->swap(lines_);
	lines_.clear();
	return true;
}

std::vector<std::string> ggs_words(const std::string& line)
{
	std::vector<std::string> words;
	size_t i = 0;
	for (;;) {
		while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
		if (i == line.size()) return words;
		const size_t begin = i;
		while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
		words.push_back(line.substr(begin, i - begin));
	}
}

GGSGameType ggs_parse_game_type(const std::string& word)
{
	GGSGameType type;
	// For example, "s8r20" gives synchro, size 8, and random with n_random 20.
	type.synchro = !word.empty() && word[0] == 's';
	type.komi = word.find('k') != std::string::npos;
	type.anti = word.find('a') != std::string::npos;
	const size_t digit = word.find_first_of("0123456789");
	if (digit != std::string::npos) read_int(word, digit, &type.size);
	const size_t r = word.find('r');
	type.random = r != std::string::npos;
	if (type.random) read_int(word, r + 1, &type.n_random);
	return type;
}

// "remaining/increment/extension", each a time that may be followed by
// ",N" flags and a count, which the client does not need.
bool ggs_parse_clock(const std::string& text, GGSClock* clock)
{
	long long* part[3] = {&clock->time, &clock->increment, &clock->extension};
	size_t begin = 0;
	for (int i = 0; i < 3; ++i) {
		const size_t end = std::min(text.find('/', begin), text.size());
		*part[i] = 0;
		// Only the remaining time has to parse; an unreadable increment or extension is left at 0.
		if (!parse_time(text.substr(begin, end - begin).c_str(), part[i]) && i == 0) return false;
		// With fewer than three parts, the function returns after the last one and leaves the
		// later fields untouched.
		if (end == text.size()) return true;
		begin = end + 1;
	}
	return true;
}

bool ggs_parse_match(const std::vector<std::string>& message, GGSMatch* match)
{
	const std::vector<std::string> w = ggs_words(message.empty() ? "" : message[0]);
	if (w.size() < 9 || w[0] != "/os:" || w[1] != "+" || w[2] != "match") return false;
	match->id = w[3];
	match->type = ggs_parse_game_type(w[8]);
	match->rated = w.size() > 9 && w[9] == "R";
	return parse_player(w[4], w[5], &match->player[0]) && parse_player(w[6], w[7], &match->player[1]);
}

bool ggs_parse_match_end(const std::vector<std::string>& message, GGSMatch* match)
{
	const std::vector<std::string> w = ggs_words(message.empty() ? "" : message[0]);
	if (w.size() < 8 || w[0] != "/os:" || w[1] != "-" || w[2] != "match") return false;
	match->id = w[3];
	return parse_player(w[4], w[5], &match->player[0]) && parse_player(w[6], w[7], &match->player[1]);
}

bool ggs_parse_board(const std::vector<std::string>& message, GGSBoard* board)
{
	*board = GGSBoard{};
	size_t h = 0;
	if (message.size() <= 16 || !parse_header(message, board, &h)) return false;
	// From h the block needs 16 lines: the move line, player lines at h + 1 and h + 2, squares
	// from h + 5 to h + 12, and the side to move at h + 15.
	if (message.size() < h + 16) return false;
	const std::string& last = message[h];
	if (last.empty() || last[0] != '|' || !read_int(last, 1, &board->move_number)) return false;
	board->last_move = move_of_line(last);
	for (int i = 0; i < 2; ++i)
		if (!parse_player_line(message[h + 1 + i], &board->player[i], &board->colour[i], &board->clock[i])) return false;
	if (!parse_squares(message, h + 5, &board->board)) return false;
	const std::string& side = message[h + 15];
	if (side.size() < 2 || !is_side(side[1])) return false;
	board->player_to_move = side[1];
	// A join with no move lines takes its current board and side as the starting position.
	if (board->join && board->moves.empty()) {
		board->initial_board = board->board;
		board->initial_player = board->player_to_move;
	}
	return true;
}

int ggs_parse_delay(const std::string& line)
{
	static const char text[] = "Sorry, i will accept new games in";
	const size_t at = line.find(text);
	if (at == std::string::npos) return -1;
	int seconds = 300;
	// at + 34 skips the 33-character text and one blank. "in 45" gives 45, a missing number gives
	// 300, and 100000 is clamped to 86400.
	if (!read_int(line, at + 34, &seconds)) seconds = 300;
	return std::clamp(seconds, 0, 86400);
}

std::string ggs_board_text(const std::string& squares, char side)
{
	return squares + " " + side;
}
