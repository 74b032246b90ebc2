// Growing and refining the book: marking positions to expand (near-best
// lines, wide bounds, positions without links, gaps between stored
// positions), expanding them, pruning, and searching leaves again. Long
// commands save the book hourly to a side file, stop early when the
// book's stop flag is raised, and leave the tree negamaxed.
#pragma once

#include "engine/book/book.h"

void book_deviate(Book* book, const Board* board, int relative_error, int absolute_error);
void book_enhance(Book* book, const Board* board, int midgame_error, int endcut_error);
void book_play(Book* book);
void book_fill(Book* book, int depth);
void book_prune(Book* book);
void book_subtree(Book* book, const Board* board);
void book_deepen(Book* book);
void book_correct(Book* book);
// The book file's path with a side file's suffix (".dev", ".enh", ...).
std::string book_side_file(const Book* book, const char* suffix);
// Saves to that side file when an hour has passed since *saved.
void book_save_hourly(Book* book, const char* suffix, long long* saved);
