/*
 * Follows the boards the server sends for my games on the UI's two controllers and answers with
 * the engine's moves. `ggs_board` finds my colour and sends a join to `ui_ggs_join`, which
 * rebuilds the game from its start, and an update to `ui_ggs_update`, which applies the last move
 * and resynchronizes if the position differs. Both then set `same_game` and call `take_turn`. On
 * my turn `ggs_play` divides the threads, searches, sends the move and reports it; in every case
 * pondering follows. `same_game` and the task counts of the two searches are the state shared
 * between these steps.
 */
#include "engine/protocols/ggs_game.h"

#include "engine/board/move.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/play_print.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/search/hash.h"
#include "engine/search/ybwc.h"

#include <cstdio>

namespace {

char colour_letter(int colour)
{
	return colour == BLACK ? '*' : 'O';
}

// The first player of a board is black, the second white; -1 when I am
// neither.
int my_colour(const GGSSession* session, const GGSBoard& board)
{
	// A board lists its first player as black and its second as white.
	if (board.player[0].name == session->me) return BLACK;
	if (board.player[1].name == session->me) return WHITE;
	return -1;
}

Play* controller(GGSSession* session, const GGSBoard& board, int colour)
{
	// In a synchro match the controller is picked by colour; otherwise the first controller
	// follows every game.
	return &session->ui->play[board.type.synchro ? colour : 0];
}

const std::string& player_to_move(const GGSBoard& board)
{
	// The player whose colour letter matches the side to move.
	return board.player[board.colour[0] == board.player_to_move ? 0 : 1].name;
}

bool is_split(const GGSSession* session)
{
	// The threads count as split when the first search has fewer than all the configured tasks.
	return session->ui->play[0].search.tasks->n < options.n_tasks;
}

// The server's board as the controller holds it: squares and side to move.
bool holds(const Play* play, const GGSBoard& board)
{
	Board b;
	// `board_set` returns the side to move, so both the squares and the side must agree with the
	// controller.
	const int side = board_set(&b, ggs_board_text(board.board, board.player_to_move).c_str());
	return side == play->player && board_equal(&b, &play->board);
}

void set_same_game(GGSSession* session, const GGSBoard& board, bool fresh)
{
	const UI* ui = session->ui;
	// A fresh game, any non-synchro match, or two controllers holding the same board all count as
	// a single game.
	session->same_game = fresh || !board.type.synchro || board_equal(&ui->play[0].board, &ui->play[1].board);
}

// Two games of a synchro match share the threads; one game gets them all.
void share_threads(GGSSession* session, int colour)
{
	Play* play = session->ui->play;
	const int n = options.n_tasks;
	// With 8 tasks and two different games, each search gets 4; the hash and PV tables are copied
	// between the controllers, and the other colour's controller starts pondering.
	if (!session->same_game && !is_split(session) && n > 1) {
		std::printf("<split single %d tasks search into two %d task searches>\n", n, n / 2);
		play_stop_pondering(&play[0]);
		play_stop_pondering(&play[1]);
		search_set_task_number(&play[0].search, n / 2);
		search_set_task_number(&play[1].search, n / 2);
		hash_copy(&play[0].search.hash_table, &play[1].search.hash_table);
		hash_copy(&play[0].search.pv_table, &play[1].search.pv_table);
		play_ponder(&play[!colour]);
	} else if (session->same_game && is_split(session)) {
		std::printf("<use a single %d tasks search while a single game is played>\n", n);
		play_stop_pondering(&play[1]);
		search_set_task_number(&play[0].search, n);
		// A search cannot run on no task: the idle one keeps one.
		search_set_task_number(&play[1].search, 1);
	}
}

// The clock the server shows, less a margin for the network.
long long thinking_time(long long t)
{
	// 90000 ms gives 80000, 30000 gives 28000, 5000 stays 5000, and anything under 1000 is raised
	// to 1000.
	if (t >= 60001) return t - 10000;
	if (t < 10001) return t < 1000 ? 1000 : t;
	return t - 2000;
}

const char* bound_sign(const Result& r)
{
	const Bound& b = r.bound[r.move];
	// Equal bounds make the score exact; otherwise the sign depends on which side of the score the
	// lower bound lies.
	if (b.lower == b.upper) return "==";
	return b.lower < r.score ? "<=" : ">=";
}

std::string stop_text(const Search* search, const Result& r)
{
	static const char* const text[] = {"running", "stopped by a parallel search", "stop pondering", "out of time",
	                                   "stopped on user demand", "completed"};
	const int stop = search->stop;
	// The text array follows the stop values from RUNNING to STOP_DONE; any value outside that
	// range gives "?".
	if (stop < RUNNING || stop > STOP_DONE) return "?";
	std::string s = text[stop];
	if (stop == STOP_OUT_OF_TIME)
		s += " at " + std::to_string(r.depth) + "@" + std::to_string(selectivity_table[r.selectivity].percent) + "%";
	return s;
}

void tell_search(GGSSession* session, const Play* play, const GGSBoard& board, const char* move)
{
	const Result& r = play->result;
	const char* me = session->me.c_str();
	const int percent = selectivity_table[r.selectivity].percent;
	const double seconds = static_cast<double>(r.time) / 1000.0;
	const double speed = seconds > 0 ? static_cast<double>(r.n_nodes) / seconds : 0.0;
	std::string pv;
	// At most the first eight moves of the principal variation are shown, with the colour
	// alternating from the side to move.
	for (int i = 0; i < r.pv.n_moves && i < 8; ++i) {
		char text[4];
		pv += move_to_string(r.pv.move[i], (play->player + i) & 1, text);
		pv += ' ';
	}
	const int tasks = play->search.tasks->n;
	if (options.info)
		std::printf("<%s plays %s in game %s ; score = %d at %d@%d%% ; %llu nodes in %.1fs (%.0f nodes/s.)>\n", me, move,
		            board.id.c_str(), r.score, r.depth, percent, r.n_nodes, seconds, speed);
	char nodes[FORMAT_SCIENTIFIC_SIZE], nps[FORMAT_SCIENTIFIC_SIZE];
	ggs_send(&session->client,
	         "tell .%s -----------------------------------------\\%s plays %s in game %s using %d thread%s\\score %s %+02d at "
	         "%d@%d%% ; PV: %s ;\\nodes: %s ; time: search = %.1fs, move = %.1fs; speed: %s.\\search %s\n",
	         me, me, move, board.id.c_str(), tasks, tasks > 1 ? "s ;" : " ;", bound_sign(r), r.score, r.depth, percent,
	         pv.c_str(), format_scientific("N", nodes, static_cast<double>(r.n_nodes)), seconds, seconds,
	         format_scientific("N/s", nps, speed), stop_text(&play->search, r).c_str());
}

void ggs_play(GGSSession* session, const GGSBoard& board, int colour)
{
	share_threads(session, colour);
	// When both games are one position, the first controller plays for either colour.
	Play* play = &session->ui->play[session->same_game ? 0 : colour];
	const char* me = session->me.c_str();
	if (play_is_game_over(play)) {
		ggs_send(&session->client, "tell .%s *** GAME OVER ***\n", me);
		return;
	}
	// The clock is the one whose colour letter matches mine in the board's list of colours.
	const GGSClock& clock = board.clock[colour_letter(colour) == board.colour[0] ? 0 : 1];
	play->time[play->player].left = thinking_time(clock.time);
	play->time[play->player].extra = clock.extension;
	std::printf("<ggs: go thinking>\n");
	play_go(play, false);
	const Result& r = play->result;
	char move[4];
	move_to_string(r.move, colour, move);
	// The move carries its score and the time in seconds, one millisecond added; 1499 ms is sent
	// as 1.50.
	ggs_send(&session->client, "tell /os play %s %s/%d/%.2f\n", board.id.c_str(), move, r.score,
	         static_cast<double>(r.time + 1) / 1000.0);
	if (r.book_move) {
		std::printf("[%s plays %s in game %s ; score = %d from book]\n", me, move, board.id.c_str(), r.score);
		ggs_send(&session->client, "tell .%s -----------------------------------------\\%s plays %s in game %s\\score == %d from book\n",
		         me, me, move, board.id.c_str(), r.score);
	} else if (board_count_empties(&play->board) >= 15) {
		tell_search(session, play, board, move);
	}
}

// After my move, or while the opponent thinks, the engine thinks ahead on
// the game it has just played when each game has its threads.
void ponder(GGSSession* session, const GGSBoard& board, int colour)
{
	// Without split threads, only the first controller ponders.
	play_ponder(is_split(session) ? controller(session, board, colour) : &session->ui->play[0]);
}

void take_turn(GGSSession* session, const GGSBoard& board, int colour, const char* waiting)
{
	if (board.player_to_move == colour_letter(colour)) {
		std::printf("<My turn>\n");
		ggs_play(session, board, colour);
		ponder(session, board, colour);
	} else {
		std::printf("%s\n", waiting);
		ponder(session, board, colour);
	}
}

void print_turn(Play* play, const GGSBoard& board)
{
	std::printf("[%s's turn in game %s]\n", player_to_move(board).c_str(), board.id.c_str());
	play_print(play, stdout);
}

void ui_ggs_join(GGSSession* session, const GGSBoard& board, int colour)
{
	std::printf("[received GGS_BOARD_JOIN]\n");
	Play* play = controller(session, board, colour);
	// The game is replayed from its initial position; the replay stops at the first move the
	// controller rejects.
	play_set_board(play, ggs_board_text(board.initial_board, board.initial_player).c_str());
	for (const std::string& move : board.moves) {
		if (!play_user_move(play, move.c_str(), false)) {
			ERROR("ggs", "cannot play GGS move %s ?", move.c_str());
			break;
		}
	}
	print_turn(play, board);
	// A join with no moves yet is a fresh game, so it is taken as a single game.
	set_same_game(session, board, board.moves.empty());
	if (session->same_game) std::printf("[Playing same game]\n");
	if (board.player_to_move == colour_letter(colour)) ggs_send(&session->client, "tell .%s =====================================\n", session->me.c_str());
	take_turn(session, board, colour, "[Waiting opponent move]");
}

void ui_ggs_update(GGSSession* session, const GGSBoard& board, int colour)
{
	std::printf("[received GGS_BOARD_UPDATE]\n");
	Play* play = controller(session, board, colour);
	// A rejected last move is only reported; the check below repairs the position.
	if (!play_user_move(play, board.last_move.c_str(), false) && options.info)
		std::printf("<Updating with bad move %s>\n", board.last_move.c_str());
	if (!holds(play, board)) {
		if (options.info) std::printf("<Resynchronize boards: diverging games>\n");
		// A controller whose position differs from the server's is reset to the server's board and
		// side to move.
		play_set_board(play, ggs_board_text(board.board, board.player_to_move).c_str());
	}
	print_turn(play, board);
	set_same_game(session, board, false);
	if (session->same_game) std::printf("<Playing same game...>\n");
	take_turn(session, board, colour, "<Opponent turn>");
}

} // namespace

void ggs_board(GGSSession* session, const GGSBoard& board)
{
	const int colour = my_colour(session, board);
	if (colour < 0) std::printf("[received GGS_WATCH_BOARD]\n");
	else if (board.join) ui_ggs_join(session, board, colour);
	else ui_ggs_update(session, board, colour);
}
