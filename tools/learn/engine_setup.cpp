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
