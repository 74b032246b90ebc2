/*
 * Sets the engine's global options for the learning tools, and runs depth-limited searches from
 * wiped tables so each score is independent of earlier searches.
 */
#include "tools/learn/engine_setup.h"

#include "engine/control/options.h"
#include "engine/search/search.h"

void learn_engine_setup(int hash_bits)
{
	options.verbose = 0;
	options.n_tasks = 1;
	options.hash_table_size = hash_bits;
	level_init();
}

int learn_depth_score(Search* search, const Board& board, int depth)
{
	search_wipe_tables(search);
	search_set_board(search, &board, BLACK);
	search->options.depth = depth;
	search->options.selectivity = 5;
	search->options.verbosity = 0;
	search_go(search);
	return search->result->score;
}
