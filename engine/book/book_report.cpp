// The book's information and statistics reports.
#include "engine/book/book.h"

#include "engine/control/ui.h"

#include <algorithm>
#include <climits>

void book_print_info(Book* book)
{
	long long by_level[61] = {}, n_links = 0, n_leaves = 0;
	book_for_each(book, [&](const Position& p) {
		// Levels above 60 are counted at 60.
		++by_level[std::min<int>(p.level, 60)];
		n_links += p.n_link;
		if (p.leaf.move != NOMOVE) ++n_leaves;
		// Each record whose level differs from the book's `level` option is printed in full.
		if (p.level != book->options.level) position_print_line(&p, stdout);
	});
	const BookDate& d = book->date;
	ui_printf("Vexo Book %d.%d; ", 4, 4);
	ui_printf("%d-%d-%d ", d.year, d.month, d.day);
	ui_printf("%d:%02d:%02d;\n", d.hour, d.minute, d.second);
	ui_printf("Positions: %d (moves = %lld links + %lld leaves);\n", book->n_nodes, n_links, n_leaves);
	for (int level = 0; level <= 60; ++level)
		if (by_level[level]) ui_printf("Level %d : %lld nodes\n", level, by_level[level]);
	ui_printf("Depth: %d\n", 61 - book->options.n_empties);
	const long long n = static_cast<long long>(book->array.size());
	// A size estimate of 16 per bucket, 64 per record and 2 per link.
	ui_printf("Memory occupation: %lld\n", 16 * n + 64LL * book->n_nodes + 2 * n_links);
	int smallest = INT_MAX, largest = 0;
	for (const auto& bucket : book->array) {
		smallest = std::min(smallest, static_cast<int>(bucket.size()));
		largest = std::max(largest, static_cast<int>(bucket.size()));
	}
	// An empty book prints 0 as its smallest bucket instead of INT_MAX.
	if (book->n_nodes == 0) smallest = largest = 0;
	ui_printf("Hash balance: %d < %d < %d\n", smallest, n ? static_cast<int>(book->n_nodes / n) : 0, largest);
}

void book_print_statistics(Book* book)
{
	unsigned long long by_size[256] = {}, positions[61] = {}, links[61] = {}, leaves[61] = {}, terminal[61] = {}, scores[129] = {};
	// Bucket sizes of 255 and up share the last slot, printed as ">254".
	for (const auto& bucket : book->array) ++by_size[std::min<size_t>(bucket.size(), 255)];
	book_for_each(book, [&](const Position& p) {
		const int e = board_count_empties(&p.board);
		++positions[e];
		links[e] += p.n_link;
		if (p.leaf.move != NOMOVE) ++leaves[e];
		// A record with no links counts as terminal even when it has a leaf.
		if (p.n_link == 0) ++terminal[e];
		// Scores outside -64..64, such as the unknown marker, are left out of the distribution.
		if (p.score.value >= -64 && p.score.value <= 64) ++scores[p.score.value + 64];
	});
	std::printf("\n\nBook statistics:\n");
	std::printf("\nHash distribution:\n");
	std::printf("index    positions\n");
	for (int i = 0; i < 255; ++i)
		if (by_size[i]) std::printf("%5d %12llu\n", i, by_size[i]);
	if (by_size[255]) std::printf(">%4d %12llu\n", 254, by_size[255]);
	std::printf("\nStage distribution:\n");
	std::printf("stage    positions        links       leaves      terminal nodes\n");
	for (int e = 0; e <= 60; ++e)
		if (positions[e]) std::printf("%5d %12llu %12llu %12llu %12llu\n", e, positions[e], links[e], leaves[e], terminal[e]);
	std::printf("\nBest Score Distribution:\n");
	std::printf("Score    positions\n");
	for (int s = 0; s <= 128; ++s)
		if (scores[s]) std::printf("%+5d %12llu\n", s - 64, scores[s]);
	std::printf("\n\n");
	std::fflush(stdout);
}
