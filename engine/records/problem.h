// Problem files ("Othello Position Description", OBF): positions with the
// scores of their moves; the batch solver that scores the engine against
// them, and the endgame benchmark.
#pragma once

#include "engine/search/search.h"

#include <cstdio>

struct Problem {
	Board board;
	int player; // colour to move as read
	struct {
		int move;
		int score;
	} moves[60];
	int n_moves;
	int best; // -127 when the file gives no score
	char* comment;
};

enum ProblemReadResult { PROBLEM_READ, PROBLEM_NOTHING, PROBLEM_END };

// Strict board text: 64 squares then the side to move. Returns the text
// after the side character, or null when the text is not a board.
const char* board_parse_text(const char* text, Board* board, int* colour);

void problem_init(Problem* problem);
void problem_free(Problem* problem);
ProblemReadResult problem_read(Problem* problem, FILE* f);
void problem_write(const Problem* problem, FILE* f);

// Sets up the search for a problem (number counted from 1).
void problem_search_setup(Search* search, const Problem* problem, int number);

// The observer of the problem tools: the result line and a newline.
void problem_print_result(Result* result);
// "name: N nodes in T (S nodes/s)." with the parts that apply.
void problem_print_totals(const char* name, unsigned long long nodes, long long ms);

// The batch solver (`solve`): false when a file cannot be opened.
bool obf_test(Search* search, const char* obf_file, const char* bad_file);
void obf_bench(Search* search, int n);
