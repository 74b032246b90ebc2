// The `book` (or `b`) commands of the text protocol.
#pragma once

struct Book;
struct Play;

// `param` holds the sub-command and its parameters.
void book_command(Book* book, Play* play, const char* param);
