// The book in play: choosing a book move, the book's main line, line
// counts, showing a position, retro-analysis of a game against the book,
// and feeding the book into the transposition tables.
#pragma once

#include "engine/book/book.h"
#include "engine/search/line.h"

struct Play;

// A move of `board` within `randomness` discs of the best book score; its
// square is NOMOVE when the board is not playable from the book.
Move book_choose_move(Book* book, const Board* board, int randomness);
// Appends `first` and then the book's best continuation.
void book_main_line(Book* book, const Board* board, int first, Line* line);

struct BookLines {
	unsigned long long wins, draws, losses, lines;
};
BookLines book_count_lines(const Book* book, const Board* board);
// The lines below the position a book move leads to.
unsigned long long book_child_lines(const Book* book, const Board* board, const Move* move);
void book_show_position(const Book* book, const Board* board);
// The "Lines:" statistics of book_show_position, through the book console.
void book_print_lines(const Book* book, const Board* board);
void book_analyze(Book* book, const Play* play, int n);
void book_feed_hash_tables(const Board* board, const Book* book, Search* search, bool is_pv);
