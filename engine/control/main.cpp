// vexo: start-up, then one batch mode or an interactive protocol.
#include "engine/board/position_code.h"
#include "engine/board/stability.h"
#include "engine/book/book_cluster.h"
#include "engine/control/cluster.h"
#include "engine/control/command_line.h"
#include "engine/control/data_path.h"
#include "engine/control/options.h"
#include "engine/control/ui.h"
#include "engine/control/ui_type.h"
#include "engine/eval/eval.h"
#include "engine/protocols/cassio.h"
#include "engine/search/search.h"

#include <cstdio>
#include <cstdlib>

static int run_protocol(int type)
{
	UI* ui = new UI();
	if (!ui_select(ui, ui_type_name(type))) {
		std::fprintf(stderr, "vexo: the %s protocol is not available in this version\n", ui_type_name(type));
		delete ui;
		return EXIT_FAILURE;
	}
	event_init(&ui->event);
	ui->init(ui);
	// Started once the protocol is set up, so that a "stop" typed at once
	// finds a search to stop.
	ui_start_input(ui);
	ui->loop(ui);
	if (ui->free) ui->free(ui);
	// A reader still blocked on standard input would touch the queue: the
	// process ends with it instead.
	if (ui->input_done) {
		event_free(&ui->event);
		delete ui;
	}
	return EXIT_SUCCESS;
}

int main(int argc, char** argv)
{
	const Cluster cluster = cluster_start(&argc, &argv);
	options.n_tasks = options_processors_online();
	options_read_file("vexo.ini");

	MainRequest request;
	main_read_command_line(argc, argv, &request);
	options_check_bounds();

	edge_stability_init();
	hash_code_init();
	hash_move_init();
	const DataPath weights = data_path_find(options.eval_file);
	if (weights.path.empty()) {
		std::fprintf(stderr, "Cannot open %s (looked in %s)\n", options.eval_file, data_path_tried(weights).c_str());
		// Every rank reads the same path: the others fail alike.
		cluster_end();
		return EXIT_FAILURE;
	}
	eval_open(weights.path.c_str());
	level_init();

	// Under mpirun, the ranks other than 0 answer rank 0's book searches
	// until it ends. Cassio's protocol has a loop and an input thread of its
	// own.
	int status = EXIT_SUCCESS;
	if (book_cluster_start(cluster)) {
		if (!main_run_batch(&request)) status = request.ui_type == UI_CASSIO ? cassio_engine_loop() : run_protocol(request.ui_type);
		book_cluster_end();
	}
	cluster_end();

	eval_close();
	options_release();
	return status;
}
