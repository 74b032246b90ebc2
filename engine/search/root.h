// Iterative deepening with aspiration windows, the root search, and the
// reporting of best moves with their principal variations.
#pragma once

#include "engine/search/midgame.h"

void iterative_search(Search* search, int alpha, int beta);
int aspiration_window_search(Search* search, int alpha, int beta, int depth, int guess);
int PVS_root(Search* search, int alpha, int beta, int depth);
int search_root_child(Search* search, int alpha, int beta, int depth, SplitPoint* split_point);
void root_record_best(Search* search, const Move* move, int alpha, int beta, int depth);
bool pv_is_exact(Search* search, int move, int depth);
bool is_solving_depth(int depth, int n_empties);
int get_depth_pv_extension(int depth, int n_empties);
void result_print_line(Result* result, FILE* stream);
void search_pv_dump(Search* search, int move, FILE* stream);
