// The messages of a GGS server as the client reads them: a message is a
// first line and the lines after it that begin with "|". The /os service's
// match announcements and boards are parsed here, apart from any socket,
// so that every byte the network may send can be tried on them alone.
#pragma once

#include <string>
#include <vector>

// No legal server line comes near this: a board line is some 30 bytes and
// a chat line a few hundred. A longer line is dropped, not buffered.
inline constexpr size_t GGS_LINE_MAX = 4096;
// A join of a game of 60 moves and passes is some 100 lines.
inline constexpr size_t GGS_MESSAGE_LINES_MAX = 256;

struct GGSPlayer {
	std::string name;
	double rating = 0.0;
};

// Milliseconds.
struct GGSClock {
	long long time = 0;
	long long increment = 0;
	long long extension = 0;
};

struct GGSGameType {
	bool synchro = false;
	int size = 8;
	bool komi = false;
	bool random = false;
	int n_random = 0;
	bool anti = false;
};

struct GGSMatch {
	std::string id;
	GGSPlayer player[2];
	GGSGameType type;
	bool rated = false;
};

struct GGSBoard {
	std::string id;
	bool join = false;
	bool update = false;
	GGSGameType type;
	double komi = 0.0;
	bool komi_known = false;
	std::string initial_board; // 64 squares, '*' black, 'O' white, '-' empty
	char initial_player = '*';
	std::vector<std::string> moves; // played before the join
	int move_number = 0;
	std::string last_move;
	GGSPlayer player[2];
	char colour[2] = {'*', 'O'};
	GGSClock clock[2];
	std::string board;
	char player_to_move = '*';
};

// The received text cut into messages. take() moves the next complete
// message out of `text`; a line whose end has not arrived stays there.
class GGSAssembler {
public:
	// Appends received bytes; the unfinished line is cut at GGS_LINE_MAX and
	// the rest of that line dropped as it arrives. False when bytes were
	// dropped.
	bool append(const char* data, size_t size);
	// True with the next complete message in `message`.
	bool take(std::vector<std::string>* message);

private:
	std::string text_;
	std::vector<std::string> lines_; // of a message not yet complete
	bool dropping_ = false;          // inside a line too long to keep
};

std::vector<std::string> ggs_words(const std::string& line);
GGSGameType ggs_parse_game_type(const std::string& word);
bool ggs_parse_clock(const std::string& text, GGSClock* clock);
// "/os: + match id name rating name rating type [R]"
bool ggs_parse_match(const std::vector<std::string>& message, GGSMatch* match);
// "/os: - match id name rating name rating"
bool ggs_parse_match_end(const std::vector<std::string>& message, GGSMatch* match);
// A join or update of a game; false for a message too short or unparsable.
bool ggs_parse_board(const std::vector<std::string>& message, GGSBoard* board);
// The seconds of "Sorry, i will accept new games in N ...", or -1 when the
// line is not that text.
int ggs_parse_delay(const std::string& line);
// A board as board_set reads it: 64 squares, a blank and the side to move.
std::string ggs_board_text(const std::string& squares, char side);
