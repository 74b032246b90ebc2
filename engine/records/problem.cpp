/*
 * Reads and writes problem lines (a board in text, the side to move, then semicolon-separated
 * fields that hold a move with its score or a bare score) and grades the engine against them.
 * problem_read turns one line into a Problem or a comment, problem_search_setup loads it into the
 * Search under the global options, and obf_test loops through read, setup, search and compare
 * while totalling nodes, time and errors. obf_bench instead makes its positions by random play
 * from the start with a fixed seed and solves them at level 60. Both narrow options.width for
 * their own column and put it back before returning.
 */
#include "engine/records/problem.h"

#include "engine/board/get_moves.h"
#include "engine/board/random.h"
#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/util.h"
#include "engine/search/root.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Squares are read in order x = 0..63, with blanks and tabs skipped between them. Any other
// character returns null, so a text shorter than 64 squares fails. The board is stored as (side to
// move, other side), so for white the two masks change places.
const char* board_parse_text(const char* text, Board* board, int* colour)
{
	u64 black = 0, white = 0;
	const char* s = text;
	for (int x = 0; x < 64; ++x) {
		while (*s == ' ' || *s == '\t') ++s;
		switch (std::tolower(static_cast<unsigned char>(*s))) {
		case '*': case 'b': case 'x': black |= x_to_bit[x]; break;
		case 'o': case 'w': white |= x_to_bit[x]; break;
		case '-': case '.': break;
		default: return nullptr;
		}
		// Consumes the square's character, so the next square starts after it.
		++s;
	}
	// After the squares, the first side character found anywhere decides the colour and everything
	// before it is skipped. A text with no side character returns null.
	for (; *s; ++s) {
		switch (std::tolower(static_cast<unsigned char>(*s))) {
		case '*': case 'b': case 'x':
			*board = {black, white};
			*colour = BLACK;
			return s + 1;
		case 'o': case 'w':
			*board = {white, black};
			*colour = WHITE;
			return s + 1;
		default: break;
		}
	}
	return nullptr;
}

// best at -SCORE_INF means no score is known, and problem_read and obf_test test for exactly that
// value. The null comment keeps problem_free's std::free harmless.
void problem_init(Problem* problem)
{
	problem->board = {0, 0};
	problem->player = BLACK;
	problem->n_moves = 0;
	problem->best = -SCORE_INF;
	problem->comment = nullptr;
}

// problem_read calls this first, so the comment and moves of the previous line are dropped before
// each read.
void problem_free(Problem* problem)
{
	std::free(problem->comment);
	problem_init(problem);
}

static void problem_add(Problem* problem, int move, int score)
{
	// The list holds at most 60 entries. Further fields are dropped and their scores do not reach
	// best.
	if (problem->n_moves >= 60) return;
	problem->moves[problem->n_moves].move = move;
	problem->moves[problem->n_moves].score = score;
	++problem->n_moves;
	if (score > problem->best) problem->best = score;
}

// Returns PROBLEM_END only at end of file. A comment, blank or unparsable line gives
// PROBLEM_NOTHING. A board gives PROBLEM_READ unless a move field lacks its score.
ProblemReadResult problem_read(Problem* problem, FILE* f)
{
	problem_free(problem);
	char* line = string_read_line(f);
	if (line == nullptr) return PROBLEM_END;
	ProblemReadResult result = PROBLEM_NOTHING;
	const char* s = parse_skip_spaces(line);
	// A line starting with % keeps only the comment text and no board, so the result stays
	// PROBLEM_NOTHING.
	if (*s == '%') {
		problem->comment = string_duplicate(s + 1);
	} else if (*s && (s = board_parse_text(s, &problem->board, &problem->player)) != nullptr) {
		result = PROBLEM_READ;
		// Each pass takes the field after the next ';'. The loop ends when no ';' is left, or when
		// a field holds neither a move nor a number.
		for (;;) {
			const char* field = std::strchr(s, ';');
			if (field == nullptr) break;
			const char* search_point = field;
			Move m;
			const char* after = parse_move(field + 1, &problem->board, &m);
			int move = NOMOVE;
			// parse_move advanced, so a move was read. Its ':' must come before the next ';',
			// otherwise the score belongs to no field.
			if (after != field + 1) {
				move = m.x;
				const char* colon = std::strchr(after, ':');
				const char* next = std::strchr(after, ';');
				// On a move without a score, the problem read so far is printed and the whole line
				// is returned as PROBLEM_NOTHING.
				if (colon == nullptr || (next && next < colon)) {
					report_warning("missing score in %s (%d) %s %s\n", line, move, after, search_point);
					std::printf("read>");
					problem_write(problem, stdout);
					result = PROBLEM_NOTHING;
					break;
				}
				after = colon + 1;
			} else if (m.x == PASS) {
				move = PASS;
			}
			int score = -SCORE_INF;
			const char* end = parse_int(after, &score);
			const bool has_score = end != after;
			// A field with neither a move nor a number ends the list. The warning appears only
			// when no score at all was collected.
			if (!has_score && move == NOMOVE) {
				if (problem->best == -SCORE_INF) report_warning("missing best score in %s\n", line);
				break;
			}
			// A bare score is stored with move NOMOVE, so it raises best without naming a move.
			// For example, "...x; +12;" gives one entry and best +12.
			if (move == NOMOVE && score == -SCORE_INF) break;
			problem_add(problem, move, score);
			// The next ';' search starts after the number just read.
			s = end;
		}
	}
	std::free(line);
	return result;
}

// Writes the board, then each move:score field, or best alone when no moves are listed. An empty
// board writes only the comment, the same form problem_read produces for a % line.
void problem_write(const Problem* problem, FILE* f)
{
	if (problem->board.player | problem->board.opponent) {
		char text[67];
		board_to_string(&problem->board, problem->player, text);
		std::fprintf(f, "%s;", text);
		for (int i = 0; i < problem->n_moves; ++i) {
			char move[4];
			move_to_string(problem->moves[i].move, BLACK, move);
			std::fprintf(f, " %s:%+d;", move, problem->moves[i].score);
		}
		if (problem->n_moves == 0) std::fprintf(f, " %+d;", problem->best);
	}
	if (problem->comment) std::fprintf(f, " %% %s", problem->comment);
	std::fputc('\n', f);
}

// A depth option is clamped to the empties: depth 30 with 20 empties gives 20. Negative depth or
// selectivity options leave the values set by the level. At verbose 1 only the "  7|" number
// column is printed, and the result line completes it.
void problem_search_setup(Search* search, const Problem* problem, int number)
{
	search_set_board(search, &problem->board, problem->player);
	search_set_level(search, options.level, search->n_empties);
	if (options.depth >= 0) search->options.depth = options.depth < search->n_empties ? options.depth : search->n_empties;
	if (options.selectivity >= 0) search->options.selectivity = options.selectivity;
	search->options.time = options.time;
	search->options.time_per_move = options.play_type == PLAY_TIME_PER_MOVE;
	if (options.verbose > 1) {
		std::printf("\n*** problem # %d ***\n\n", number);
		board_print(&search->board, search->player, stdout);
		std::printf("\n%s\n%s\n", search->options.header ? search->options.header : "", search->options.separator ? search->options.separator : "");
	} else if (options.verbose == 1) {
		std::printf("%3d|", number);
	}
}

void problem_print_result(Result* result)
{
	result_print_line(result, stdout);
	std::putchar('\n');
}

// Speed is printed only when both nodes and ms are non-zero, which avoids dividing by zero. For
// example, 5,000,000 nodes in 2000 ms gives 2500000 nodes/s.
void problem_print_totals(const char* name, unsigned long long nodes, long long ms)
{
	if (name) std::printf("%.30s: ", name);
	if (nodes) std::printf("%llu nodes in ", nodes);
	time_print(ms, false, stdout);
	if (nodes && ms) std::printf(" (%8.0f nodes/s).", 1000.0 * static_cast<double>(nodes) / static_cast<double>(ms));
	std::putchar('\n');
}

bool obf_test(Search* search, const char* obf_file, const char* bad_file)
{
	FILE* f = std::fopen(obf_file, "r");
	if (f == nullptr) {
		std::fprintf(stderr, "obf_test: cannot open Othello Position Description's file %s\n", obf_file);
		return false;
	}
	FILE* bad = nullptr;
	if (bad_file && (bad = std::fopen(bad_file, "w")) == nullptr) {
		std::fprintf(stderr, "obf_test: cannot open Othello Position Description's file %s\n", bad_file);
		std::fclose(f);
		return false;
	}
	const int width = options.width;
	// Four columns go to the " # |" prefix. The width is restored at the end, and the early
	// returns above happen before any option changes.
	options.width -= 4;
	// At verbose 1 the search stays silent because the loop prints the result line itself.
	search->options.verbosity = options.verbose == 1 ? 0 : options.verbose;
	// The caller's observer is saved here and restored after the last problem.
	void (*observer)(Result*) = search->observer;
	search->observer = problem_print_result;
	const char* separator = search->options.separator ? search->options.separator : "";
	if (options.verbose == 1) std::printf(" # |%s\n---+%s\n", search->options.header ? search->options.header : "", separator);

	Problem problem;
	problem_init(&problem);
	int n = 0, n_bad_move = 0, n_bad_score = 0;
	long long score_error = 0, move_error = 0, total_ms = 0;
	unsigned long long total_nodes = 0;
	for (ProblemReadResult r; (r = problem_read(&problem, f)) != PROBLEM_END;) {
		if (r != PROBLEM_READ) continue;
		++n;
		problem_search_setup(search, &problem, n);
		search_go(search);
		total_nodes += search->result->n_nodes;
		total_ms += search->result->time;
		const Result* result = search->result;
		// listed is the index of the engine's move in the problem's list (the last match), or -1
		// when it is not listed.
		int listed = -1;
		for (int i = 0; i < problem.n_moves; ++i)
			if (problem.moves[i].move == result->move) listed = i;
		if (options.verbose) {
			if (options.verbose == 1) result_print_line(search->result, stdout);
			if (problem.best != -SCORE_INF) {
				std::putchar(' ');
				// The engine chose a listed move that scores below best, so every best move is
				// printed with the loss.
				if (listed >= 0 && problem.moves[listed].score != problem.best) {
					std::printf("Erroneous move: ");
					for (int i = 0; i < problem.n_moves; ++i)
						if (problem.moves[i].score == problem.best) {
							move_print(problem.moves[i].move, problem.player, stdout);
							std::putchar(' ');
						}
					std::printf("expected, with score %+d, error = %+d", problem.best, problem.best - problem.moves[listed].score);
				} else if (listed < 0 && problem.best != result->score) {
					std::printf("Erroneous score: %+d expected", problem.best);
				}
			}
			std::putchar('\n');
			if (options.verbose > 1) std::printf("%s\n", separator);
			std::fflush(stdout);
		}
		// An erroneous move is a listed move scoring below best, and it is copied to the bad file.
		// An erroneous score is a search score differing from that move's listed score. move_error
		// adds the loss: best +4 with the chosen move listed at -2 adds 6.
		if (listed >= 0) {
			const int e = problem.moves[listed].score;
			if (e < problem.best) {
				++n_bad_move;
				if (bad) problem_write(&problem, bad);
			}
			if (e != result->score) ++n_bad_score;
			move_error += std::abs(problem.best - e);
		}
		// Both means divide by n, which includes problems that have no score.
		if (problem.best != -SCORE_INF) score_error += std::abs(problem.best - result->score);
	}
	problem_free(&problem);
	if (options.verbose == 1) std::printf("%s\n", separator);
	problem_print_totals(obf_file, total_nodes, total_ms);
	std::printf("%d positions; %d erroneous move; %d erroneous score; mean absolute score error = %.3f; mean absolute move error = %.3f\n",
	            n, n_bad_move, n_bad_score, n ? static_cast<double>(score_error) / n : 0.0, n ? static_cast<double>(move_error) / n : 0.0);
	std::fclose(f);
	if (bad) std::fclose(bad);
	options.width = width;
	search->observer = observer;
	return true;
}

// n == -1 runs problems for 60 seconds of wall-clock time instead of a fixed count.
void obf_bench(Search* search, int n)
{
	const int level = options.level, width = options.width;
	options.level = 60;
	options.width -= 4;
	search->options.verbosity = options.verbose == 1 ? 0 : options.verbose;
	const char* separator = search->options.separator ? search->options.separator : "";
	if (options.verbose == 1) std::printf(" # |%s\n---+%s\n", search->options.header ? search->options.header : "", separator);
	Random r;
	// The fixed seed yields the same positions, and so comparable totals, on every run.
	random_seed(&r, 42);
	const long long start = real_clock();
	unsigned long long total_nodes = 0;
	long long total_ms = 0;
	int solved = 0;
	for (int p = 0; n == -1 ? real_clock() - start < 60000 : p < n; ++p) {
		Problem problem;
		problem_init(&problem);
		Board b;
		board_init(&b);
		// The number of random moves shrinks as p grows, leaving more empties: p = 0 plays 40, p =
		// 12 plays 38, p = 54 plays 30, and 30 from then on.
		const int d = p <= 54 ? 40 - p / 5 : 30;
		for (int i = 0; i < d; ++i) {
			const u64 moves = get_moves(b.player, b.opponent);
			// Passes when only the opponent can move. Stops early when neither side can.
			if (moves == 0) {
				if (!can_move(b.opponent, b.player)) break;
				board_pass(&b);
				continue;
			}
			Move m;
			board_get_move(&b, random_square(&r, moves), &m);
			board_play(&b, &m);
		}
		problem.board = b;
		problem.player = d % 2;
		problem_search_setup(search, &problem, p + 1);
		search_go(search);
		total_nodes += search->result->n_nodes;
		total_ms += search->result->time;
		if (options.verbose == 1) {
			result_print_line(search->result, stdout);
			std::putchar('\n');
		}
		++solved;
	}
	if (options.verbose == 1) std::printf("%s\n", separator);
	std::printf("%d positions solved: ", solved);
	problem_print_totals(nullptr, total_nodes, total_ms);
	options.level = level;
	options.width = width;
}
