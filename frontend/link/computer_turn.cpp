#include "frontend/link/computer_turn.h"

#include "frontend/book/book_text.h"
#include "frontend/model/turn.h"

#include <chrono>
#include <thread>

namespace mivaro {

// The book's move is played without asking the engine, which only hears it
// as it hears a person's move.
static bool play_book_move(TurnState& state, Game& game, EngineLink& link, const KvBook& book)
{
	BookVal val;
	BookChoice choice;
	if (!search_book(book, game.bopb, game.random, val, choice)) return false;
	SearchReport report;
	report.themove.depth = DEPTH_BOOK;
	report.themove.score = static_cast<std::int16_t>(choice.score);
	report.themove.line[0] = choice.move;
	for (std::size_t i = 0; i < choice.candidates.size(); ++i) report.themove.line[i + 1] = choice.candidates[i];
	report.stat1 = book_val_str(choice.score) + " (book " + std::to_string(val[choice.move].depth) + ")";
	{
		std::lock_guard<std::mutex> hold(state.report_lock);
		state.report = report;
	}
	state.stat_changed = true;
	state.te = choice.move;
	link.put_move(choice.move);
	state.st = SComDone;
	return true;
}

static void ask_engine(TurnState& state, const Game& game, EngineLink& link)
{
	{
		// A move the engine plays without a search prints no row: it must
		// not carry the previous search's report.
		std::lock_guard<std::mutex> hold(state.report_lock);
		state.report = SearchReport{};
	}
	state.discs = game.bopb.discs;
	state.st = SComThinking;
	// A failed write leaves the turn thinking; the caller shows link.error().
	link.command("go");
}

static MRec person_report(TurnState& state, Game& game, EngineLink& link)
{
	game.undo_to = game.rec.cur_idx;
	MRec report;
	report.depth = game.pmovecnt > 1 ? DEPTH_PERSON : DEPTH_PERSON_FORCED;
	report.score = SCORE_PERSON;
	link.put_move(state.te);
	return report;
}

bool put_move(TurnState& state, Game& game, EngineLink& link, Ranking& ranking, std::uint32_t now, const KvBook* book)
{
	const StateType st = state.st;
	if (st == SCom) {
		if (book == nullptr || !play_book_move(state, game, link, *book)) ask_engine(state, game, link);
		return false;
	}
	MRec report;
	if (st == SOk) report = person_report(state, game, link);
	else if (st == SComDone) {
		report = copy_report(state).themove;
		report_engine_loss(ranking, game, report);
	} else return false;
	update_time(game.clocks, now);
	const bool played = perf_and_rec_move(game, report, state.te);
	set_turn(state, game, now);
	return played;
}

// The engine answers "stop" with the move it was searching, at once; a
// hung engine must not hang the Undo with it.
static constexpr auto STOP_ANSWER_WAIT = std::chrono::seconds(2);

void stop_com_move(TurnState& state, EngineLink& link)
{
	if (state.st != SComThinking) return;
	link.abort_com_move();
	const auto deadline = std::chrono::steady_clock::now() + STOP_ANSWER_WAIT;
	while (state.st == SComThinking && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool undo_move(TurnState& state, Game& game, EngineLink& link, std::uint32_t now)
{
	if (game.undo_to < 0) return false;
	stop_com_move(state, link);
	if (!undo(game)) return false;
	// One "undo" takes back one ply in the engine, and after a "stop" the
	// engine has played a move the front-end never recorded: the position
	// itself is what keeps the two games equal.
	link.set_board(game.bopb);
	set_turn(state, game, now);
	return true;
}

} // namespace mivaro
