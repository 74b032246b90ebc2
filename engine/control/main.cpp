// vexo: start-up, then one batch mode or an interactive protocol.
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/control/command_line.h"
#include "engine/control/options.h"
#include "engine/eval/eval.h"
#include "engine/search/search.h"

int main(int argc, char** argv)
{
	options.n_tasks = options_processors_online();
	options_read_file("vexo.ini");

	MainRequest request;
	main_read_command_line(argc, argv, &request);
	options_check_bounds();

	edge_stability_init();
	hash_code_init();
	hash_move_init();
	eval_open(options.eval_file);
	level_init();

	// The interactive protocols are not part of this build yet: without a
	// batch request there is nothing to run but the help text.
	if (!main_run_batch(&request)) usage();

	eval_close();
	options_release();
	return 0;
}
