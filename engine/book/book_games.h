// The book and collections of games: adding games to the book, checking
// games against it, and extracting problems and games from it.
#pragma once

#include "engine/book/book.h"

struct GameBase;

void book_add_games(Book* book, const GameBase* games);
void book_check_games(Book* book, const char* file);
void book_extract_problems(Book* book, int n_empties, int n);
void book_extract_games(Book* book, const char* file);
