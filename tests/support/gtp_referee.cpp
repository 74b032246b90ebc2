/*
 * Referees one game between two GTP engines on a board of its own. Both engines start in one
 * temporary directory and receive the board size, a clear board, their setup commands and, when
 * they have a clock, time_settings. The opening is sent to both with play; after that, the side to
 * move is asked for genmove, and its reply is checked on the board and relayed to the other engine
 * only. The first failure is stored in r.failure and turns every later ask into a no-op, so the
 * game stops at the next check.
 */
#include "tests/support/gtp_referee.h"

#include "engine/board/move.h"
#include "tests/test_support.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <strings.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const COLOUR[2] = {"b", "w"};
const char* const NAME[2] = {"black", "white"};

int ms_left(Clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
	return left > 0 ? static_cast<int>(left) : 0;
}

bool is_legal(const Board* board, int x)
{
	// A pass is legal only when the side to move has no square.
	if (x == PASS) return board_must_pass(board);
	if (x < 0 || x >= 64 || ((board->player | board->opponent) & x_to_bit[x])) return false;
	Move move;
	board_get_move(board, x, &move);
	return move.flipped != 0;
}

void play(Board* board, int x)
{
	Move move;
	if (x == PASS) {
		board_pass(board);
		return;
	}
	board_get_move(board, x, &move);
	board_play(board, &move);
}

// A vertex of a genmove reply: "pass" or a square, in either case; NOMOVE
// for anything else.
int vertex(const std::string& text)
{
	if (strcasecmp(text.c_str(), "pass") == 0) return PASS;
	const int x = text.size() == 2 ? string_to_coordinate(text.c_str()) : NOMOVE;
	// A two-letter text that reads as PASS is turned into NOMOVE, so only the word "pass" counts
	// as a pass in a reply.
	return x == PASS ? NOMOVE : x;
}

std::string vertex_text(int x)
{
	char text[4];
	return x == PASS ? "pass" : move_to_string(x, WHITE, text);
}

} // namespace

bool gtp_read_reply(EngineProcess& engine, int timeout_ms, GtpReply* reply)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	std::string line;
	if (!engine.read_line(&line, timeout_ms) || line.empty() || (line[0] != '=' && line[0] != '?')) return false;
	reply->success = line[0] == '=';
	// "= f5" and "=f5" both give "f5".
	reply->text = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
	// Later lines share what is left of the same deadline; the reply ends at its empty line, and
	// false means the stream ended or timed out first.
	while (engine.read_line(&line, ms_left(deadline))) {
		if (line.empty()) return true;
		reply->text += "\n" + line;
	}
	return false;
}

bool gtp_ask(EngineProcess& engine, const std::string& command, int timeout_ms, GtpReply* reply)
{
	return engine.send(command) && gtp_read_reply(engine, timeout_ms, reply);
}

GtpGameResult gtp_referee_game(const GtpSide& black, const GtpSide& white, const std::string& opening, int timeout_ms)
{
	GtpGameResult r;
	const std::string directory = make_temp_directory();
	const GtpSide* side[2] = {&black, &white};
	std::unique_ptr<EngineProcess> engine[2];
	// Every exchange goes through here: a silent engine ends the game.
	const auto ask = [&](int c, const std::string& command, GtpReply* reply) {
		// Once a failure is recorded, nothing more is sent to either engine.
		if (!r.failure.empty()) return false;
		if (gtp_ask(*engine[c], command, timeout_ms, reply)) return true;
		r.hung = true;
		r.failure = std::string(NAME[c]) + " did not answer \"" + command + "\" after " + r.moves;
		return false;
	};
	const auto order = [&](int c, const std::string& command) {
		GtpReply reply;
		if (ask(c, command, &reply) && !reply.success)
			r.failure = std::string(NAME[c]) + " refused \"" + command + "\": " + reply.text;
	};
	for (int c = BLACK; c <= WHITE; ++c) {
		engine[c] = std::make_unique<EngineProcess>(side[c]->command, directory);
		if (!engine[c]->running()) r.failure = std::string("cannot start ") + NAME[c] + "'s engine";
		order(c, "boardsize 8");
		order(c, "clear_board");
		for (const std::string& command : side[c]->setup) order(c, command);
		// Only whole seconds are sent, truncated: 90.5 gives "time_settings 90 0 0".
		if (side[c]->game_seconds > 0.0) order(c, "time_settings " + std::to_string(static_cast<int>(side[c]->game_seconds)) + " 0 0");
	}

	Board board;
	board_init(&board);
	int colour = BLACK;
	// The move of `colour` to one engine; a refused pass is only counted.
	const auto relay = [&](int c, int x) {
		const std::string command = std::string("play ") + COLOUR[colour] + " " + vertex_text(x);
		GtpReply reply;
		if (!ask(c, command, &reply) || reply.success) return;
		if (x == PASS && reply.text == "syntax error") ++r.refused_passes;
		else r.failure = std::string(NAME[c]) + " refused \"" + command + "\": " + reply.text + " after " + r.moves;
	};
	const auto record = [&](int x) {
		play(&board, x);
		r.moves += x == PASS ? "pa" : vertex_text(x);
		colour = !colour;
	};

	for (size_t i = 0; i + 1 < opening.size() && r.failure.empty(); i += 2) {
		const int x = vertex(opening.substr(i, 2));
		// A forced pass inside the opening is relayed to both engines and recorded before the next
		// opening move is checked.
		if (board_must_pass(&board)) {
			relay(BLACK, PASS);
			relay(WHITE, PASS);
			record(PASS);
		}
		if (!is_legal(&board, x)) {
			r.failure = "illegal opening " + opening;
			break;
		}
		relay(BLACK, x);
		relay(WHITE, x);
		record(x);
	}

	while (r.failure.empty() && !board_is_game_over(&board)) {
		GtpReply reply;
		const double budget = side[colour]->game_seconds;
		if (budget > 0.0) {
			// The remaining whole seconds are truncated and floored at 0: a 10 s budget with 3.7 s
			// used sends 6.
			const int left = static_cast<int>(budget - r.seconds[colour]);
			order(colour, std::string("time_left ") + COLOUR[colour] + " " + std::to_string(left < 0 ? 0 : left) + " 0");
		}
		const auto t0 = Clock::now();
		if (!ask(colour, std::string("genmove ") + COLOUR[colour], &reply)) break;
		r.seconds[colour] += std::chrono::duration<double>(Clock::now() - t0).count();
		const int x = vertex(reply.text);
		// r.legal becomes false only for an accepted reply that is not a legal move; a refused
		// genmove is still a failure but leaves it true.
		if (!reply.success || !is_legal(&board, x)) {
			r.legal = !reply.success;
			r.failure = std::string(NAME[colour]) + (reply.success ? " played \"" : " refused genmove: \"") + reply.text + "\" after " + r.moves;
			break;
		}
		// The engine that chose the move already has it, so only the other engine is told.
		relay(!colour, x);
		record(x);
	}

	referee_finish(engine, board, colour, timeout_ms, &r);
	return r;
}
