/*
 * Referees one game between two engines that speak the NBoard protocol. replay rebuilds a position
 * from a move text and inserts the passes the rules force. nboard_ggf writes the opening as a GGF
 * record, which both engines receive at start along with their depth. In the loop, every move,
 * passes included, goes to both engines with "move"; the side to move is first synchronised with a
 * numbered ping, then sent "go", and its "=== " reply is checked. A last ping to each engine
 * confirms that both took every move.
 */
#include "tests/support/nboard_referee.h"

#include "engine/board/move.h"
#include "tests/test_support.h"

#include <cctype>
#include <chrono>
#include <memory>

namespace {

// One move of a move text: its square, PASS, or NOMOVE for anything else.
int square_of(const std::string& text, size_t i)
{
	// At the end of the text the second letter is NUL.
	const char s[3] = {text[i], i + 1 < text.size() ? text[i + 1] : '\0', '\0'};
	return string_to_coordinate(s);
}

bool play_square(Board* board, int x)
{
	if (x < 0 || x >= 64 || ((board->player | board->opponent) & x_to_bit[x])) return false;
	Move move;
	board_get_move(board, x, &move);
	if (move.flipped == 0) return false;
	board_play(board, &move);
	return true;
}

std::string upper(std::string s)
{
	for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return s;
}

// The moves of a text with every pass written out, passes where the side
// to move has none added; empty with `ok` false at an illegal move.
std::vector<int> replay(const std::string& moves, Board* board, int* colour, bool* ok)
{
	board_init(board);
	*colour = BLACK;
	*ok = true;
	std::vector<int> played;
	for (size_t i = 0; i + 1 < moves.size(); i += 2) {
		const int x = square_of(moves, i);
		// A forced pass is inserted whether or not the text writes it: a "pa" at that point is
		// consumed, and any other move is then tried for the other side.
		if (board_must_pass(board)) {
			board_pass(board);
			*colour = !*colour;
			played.push_back(PASS);
			if (x == PASS) continue;
		}
		// A square outside 0..63, an occupied square or one that flips nothing is refused, and the
		// whole replay with it.
		if (!play_square(board, x)) {
			*ok = false;
			return {};
		}
		*colour = !*colour;
		played.push_back(x);
	}
	return played;
}

} // namespace

bool nboard_play_moves(const std::string& moves, Board* board, int* colour)
{
	bool ok;
	replay(moves, board, colour, &ok);
	return ok;
}

std::string nboard_ggf(const std::string& moves)
{
	std::string ggf = "(;GM[Othello]PC[referee]PB[black]PW[white]RE[?]TI[15:00]TY[8]BO[8 "
	                  "---------------------------O*------*O--------------------------- *]";
	Board board;
	int colour;
	bool ok;
	// An illegal text gives no moves, so the record then holds only the start position.
	const std::vector<int> played = replay(moves, &board, &colour, &ok);
	// played includes every pass, so alternating from black keeps each move's colour right.
	int mover = BLACK;
	for (const int x : played) {
		char text[4];
		ggf += std::string(mover == BLACK ? "B[" : "W[") + move_to_string(x, BLACK, text) + "]";
		mover = !mover;
	}
	return ggf + ";)";
}

NBoardGameResult nboard_referee_game(const NBoardSide& black, const NBoardSide& white, const std::string& opening, int timeout_ms)
{
	NBoardGameResult r;
	Board board;
	int colour;
	bool ok;
	const std::vector<int> played = replay(opening, &board, &colour, &ok);
	if (!ok) {
		r.failure = "illegal opening " + opening;
		return r;
	}
	for (const int x : played) {
		char text[4];
		r.moves += move_to_string(x, WHITE, text);
	}
	const std::string directory = make_temp_directory();
	const NBoardSide* side[2] = {&black, &white};
	std::unique_ptr<EngineProcess> engine[2];
	const char* const name[2] = {"black", "white"};
	for (int c = BLACK; c <= WHITE; ++c) {
		engine[c] = std::make_unique<EngineProcess>(side[c]->command, directory);
		const bool sent = engine[c]->send("nboard 2") && engine[c]->send("set depth " + std::to_string(side[c]->level)) &&
		                  engine[c]->send("set game " + nboard_ggf(opening));
		if (!engine[c]->running() || !sent) r.failure = std::string("cannot start ") + name[c] + "'s engine";
	}
	// Both sides take every move: a board program keeps both engines on
	// the game's position.
	const auto both = [&](const std::string& line) {
		for (auto& e : engine)
			if (!e->send(line) && r.failure.empty()) r.failure = "an engine stopped reading";
	};
	// k counts loop turns, passes included, so each ping number is new; the last pings use 1000000
	// and up to stay apart from them.
	for (int k = 1; r.failure.empty() && !board_is_game_over(&board); ++k) {
		if (board_must_pass(&board)) {
			both("move PA");
			board_pass(&board);
			colour = !colour;
			r.moves += "pa";
			continue;
		}
		EngineProcess& e = *engine[colour];
		std::vector<std::string> seen;
		if (!e.sync(k, timeout_ms)) {
			r.hung = true;
			r.failure = std::string(name[colour]) + " did not answer ping " + std::to_string(k);
			break;
		}
		if (!e.send("go") || !e.wait_for("=== ", timeout_ms, &seen)) {
			r.hung = true;
			r.failure = std::string(name[colour]) + " did not answer go after " + r.moves;
			break;
		}
		// seen's last line is taken as the "=== " reply, and the four-character mark is cut off.
		const std::string reply = seen.back().substr(4);
		// "=== F5" or "=== F5/eval/time"
		const bool well_formed = reply.size() == 2 || (reply.size() > 2 && reply[2] == '/');
		const int x = square_of(reply, 0);
		if (!well_formed || !play_square(&board, x)) {
			r.legal = false;
			r.failure = std::string(name[colour]) + " played \"" + seen.back() + "\" after " + r.moves;
			break;
		}
		// The square goes to both engines, the mover included.
		both("move " + upper(reply));
		char text[4];
		r.moves += move_to_string(x, WHITE, text);
		colour = !colour;
	}
	// Both engines must have taken every move: each answers a last ping.
	for (int c = BLACK; c <= WHITE && r.failure.empty(); ++c) {
		if (!engine[c]->sync(1000000 + c, timeout_ms)) {
			r.hung = true;
			r.failure = std::string(name[c]) + " did not answer the last ping";
		}
	}
	referee_finish(engine, board, colour, timeout_ms, &r);
	return r;
}
