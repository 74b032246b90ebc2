#include "frontend/link/computer_turn.h"

namespace mivaro {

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

bool put_move(TurnState& state, Game& game, EngineLink& link, Ranking& ranking, std::uint32_t now)
{
	const StateType st = state.st;
	if (st == SCom) {
		ask_engine(state, game, link);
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

} // namespace mivaro
