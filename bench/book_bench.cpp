// The opening book at the size of a large real one: a million positions
// gathered by random play from the start, linked along the games that
// reached them. Loading the saved file, finding positions in any
// orientation, the memory a stored position costs, and choosing a book
// move.
#include "engine/board/flip.h"
#include "engine/board/get_moves.h"
#include "engine/board/position_code.h"
#include "engine/board/random.h"
#include "engine/book/book_file.h"
#include "engine/book/book_play.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int N_POSITIONS = 1000000;
// Deep enough that most positions are new after a few moves, shallow
// enough to stay in the opening a book covers.
constexpr int MIN_EMPTIES = 20;
constexpr int LEVEL = 18;

int random_score(Random* r)
{
	return static_cast<int>(random_get(r) % 33) - 16;
}

// The stored record of `board`, added when it is new.
Position* record_of(Book* book, const Board* board, Random* r)
{
	if (Position* p = book_find_position(book, board)) return p;
	Board unique;
	board_unique(board, &unique);
	Position p = position_make(&unique, LEVEL);
	const int score = random_score(r);
	p.score = {static_cast<std::int16_t>(score), static_cast<std::int16_t>(score - 2), static_cast<std::int16_t>(score + 2)};
	position_array_add(book, std::move(p));
	return book_find_position(book, board);
}

// Random games, each stopped at MIN_EMPTIES or before a pass; every move
// played between two stored positions becomes a link, and each record
// gets as leaf one of its moves left unlinked.
void make_book(Book* book)
{
	book_init(book);
	book->options.level = LEVEL;
	book->options.n_empties = MIN_EMPTIES;
	Random r;
	random_seed(&r, 2024);
	Board start;
	board_init(&start);
	record_of(book, &start, &r);
	while (book->n_nodes < N_POSITIONS) {
		Board b = start;
		while (board_count_empties(&b) > MIN_EMPTIES && book->n_nodes < N_POSITIONS) {
			const int x = random_square(&r, get_moves(b.player, b.opponent));
			const u64 f = flip(x, &b);
			const Board next = {b.opponent ^ f, b.player ^ (f | x_to_bit[x])};
			if (get_moves(next.player, next.opponent) == 0) break;
			const int child_score = record_of(book, &next, &r)->score.value;
			Board unique;
			const int s = board_unique(&b, &unique);
			position_add_link(book_find_position(book, &b), {static_cast<signed char>(-child_score), static_cast<unsigned char>(symmetry_square(x, s))});
			b = next;
		}
	}
	book_for_each(book, [&](Position& p) {
		u64 moves = get_moves(p.board.player, p.board.opponent);
		for (int i = 0; i < p.n_link; ++i) moves &= ~x_to_bit[p.links[i].move];
		if (moves) p.leaf = {static_cast<signed char>(random_score(&r)), static_cast<unsigned char>(random_square(&r, moves))};
		// The best of its moves, as negamax would leave it: book_choose_move
		// plays only moves that reach this score.
		int best = p.leaf.move == NOMOVE ? -BOOK_UNKNOWN : p.leaf.score;
		for (int i = 0; i < p.n_link; ++i) best = std::max<int>(best, p.links[i].score);
		p.score = {static_cast<std::int16_t>(best), static_cast<std::int16_t>(best - 2), static_cast<std::int16_t>(best + 2)};
	});
}

// The saved synthetic book, made on first use and removed at exit.
const std::string& book_path()
{
	static const std::string path = [] {
		hash_code_init();
		std::string p = "/tmp/vexo-bench-book-" + std::to_string(getpid()) + ".dat";
		Book book{};
		make_book(&book);
		if (!book_save(&book, p.c_str())) std::abort();
		book_clear(&book);
		static const std::string kept = p;
		std::atexit([] { std::remove(kept.c_str()); });
		return p;
	}();
	return path;
}

// The loaded book shared by the lookup benchmarks.
Book* loaded_book()
{
	static Book* book = [] {
		Book* b = new Book{};
		if (book_load(b, book_path().c_str()) != BOOK_LOADED) std::abort();
		return b;
	}();
	return book;
}

std::size_t heap_in_use()
{
	const struct mallinfo2 m = mallinfo2();
	return m.uordblks + m.hblkhd;
}

std::size_t resident_bytes()
{
	FILE* f = std::fopen("/proc/self/statm", "r");
	unsigned long size = 0, resident = 0;
	if (f == nullptr || std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
	if (f) std::fclose(f);
	return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void BM_BookLoad(benchmark::State& state)
{
	const std::string& path = book_path();
	// The memory a loaded book holds: what the allocator hands out, and
	// what the process gains in resident pages (which also counts the
	// allocator's own slack and the file read in whole).
	{
		malloc_trim(0);
		const std::size_t heap = heap_in_use(), resident = resident_bytes();
		Book book{};
		if (book_load(&book, path.c_str()) != BOOK_LOADED) {
			state.SkipWithError("the synthetic book does not load");
			return;
		}
		const double n = book.n_nodes;
		state.counters["positions"] = n;
		state.counters["bytes_per_position"] = static_cast<double>(heap_in_use() - heap) / n;
		state.counters["rss_bytes_per_position"] = static_cast<double>(resident_bytes() - resident) / n;
		book_clear(&book);
	}
	for (auto _ : state) {
		Book book{};
		book_load(&book, path.c_str());
		state.PauseTiming();
		book_clear(&book);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_BookLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BookLookup(benchmark::State& state)
{
	Book* book = loaded_book();
	std::vector<Board> boards;
	book_for_each(book, [&](const Position& p) { boards.push_back(p.board); });
	Random r;
	random_seed(&r, 7);
	// Spread over the whole book, so that most lookups miss the caches as
	// a game's would.
	std::vector<Board> queries(1 << 16);
	for (Board& q : queries) board_symmetry(&boards[random_get(&r) % boards.size()], static_cast<int>(random_get(&r) % 8), &q);
	std::size_t i = 0, missed = 0;
	for (auto _ : state) {
		const Position* p = book_find_position(book, &queries[i]);
		benchmark::DoNotOptimize(p);
		missed += p == nullptr;
		i = (i + 1) & (queries.size() - 1);
	}
	if (missed) state.SkipWithError("a stored position was not found");
}
BENCHMARK(BM_BookLookup)->Unit(benchmark::kNanosecond);

void BM_BookChooseMove(benchmark::State& state)
{
	Book* book = loaded_book();
	Board start;
	board_init(&start);
	for (auto _ : state) {
		const Move m = book_choose_move(book, &start, 2);
		benchmark::DoNotOptimize(m);
		if (m.x == NOMOVE) {
			state.SkipWithError("no book move at the start");
			break;
		}
	}
}
BENCHMARK(BM_BookChooseMove)->Unit(benchmark::kNanosecond);

} // namespace
