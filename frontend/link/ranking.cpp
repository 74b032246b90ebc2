/*
 * Appends lines to the ranking file; a failed write is dropped.
 */
#include "frontend/link/ranking.h"

#include "frontend/resources/user_data.h"

#include "frontend/model/move_text.h"

#include <filesystem>
#include <fstream>

namespace mivaro {

std::string ranking_file()
{
	return user_data_file("ranking.txt");
}

// A report that cannot be written is lost: the game goes on regardless.
static void append(const std::string& line)
{
	const std::filesystem::path file = ranking_file();
	std::error_code ignored;
	std::filesystem::create_directories(file.parent_path(), ignored);
	std::ofstream(file, std::ios::app) << line << '\n';
}

void report_engine_loss(Ranking& ranking, const Game& game, const MRec& report)
{
	// Fires only for an allowed, ranked, not yet reported game whose report has an endgame depth
	// code and a losing score. For example, a score of -4 writes "s=-4&t=" followed by every
	// recorded move's text; ranked_game then becomes 2, so it fires once.
	if (!ranking.network || ranking.ranked_game != 1 || report.depth < DEPTH_EXACT || report.score >= 0) return;
	std::string line = "s=" + std::to_string(report.score) + "&t=";
	for (int i = game.rec.start_idx; i <= game.rec.last_idx; ++i) line += mv_to_str(game.rec.moves[i].line[0]);
	append(line);
	ranking.ranked_game = 2;
}

void report_final(const Ranking& ranking, int person_diff)
{
	// Written for any ranked game, whether or not a loss was reported.
	if (ranking.network && ranking.ranked_game != 0) append("s=" + std::to_string(person_diff));
}

} // namespace mivaro
