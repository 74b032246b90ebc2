// The book's two file forms: the binary book file and the portable text
// form of `book import` and `book export`.
#pragma once

#include "engine/book/book.h"

enum BookLoad { BOOK_LOADED, BOOK_MISSING, BOOK_REFUSED };

// A missing file leaves an empty book set for the `level` option; a file
// that is not a sound book is refused whole with an error naming what is
// wrong, and the book is left empty.
BookLoad book_load(Book* book, const char* path);
// Written under a temporary name and renamed over the old file when
// complete; false (with an error report) when it could not be.
bool book_save(Book* book, const char* path);
bool book_import(Book* book, const char* path);
bool book_export(const Book* book, const char* path);

// The protocols' book: loaded at their start from the `book-file` option
// (found as the data files are), saved at their end when it changed.
void book_open(Book* book, const char* name);
void book_close(Book* book);
