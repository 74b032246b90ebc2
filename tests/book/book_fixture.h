// Books built in the tests: real game lines inserted with quick leaf
// searches (level 2) on one borrowed search.
#pragma once

#include "engine/board/flip.h"
#include "engine/book/book.h"
#include "engine/search/search.h"
#include "tests/test_support.h"

#include <string>

// Two real games (2019) and an opening line of each family.
inline const char* const BOOK_GAME_1 = "F5D6C3G5F6F4F3D3E6E3G4E7H6G6F7H3H4F8D7H5H2C8C5C4E2C6C2D2C1B3A4A2H7F1D1G3F2G2A3E1A1B4B5B6A7A5A6B7A8C7B8D8E8G8B2B1H8G7G1H1";
inline const char* const BOOK_GAME_2 = "F5F6E6F4E3C5C4E7C6E2G4F3G5D6D7B5G3F7G6C3D3D2B6D8A4B4C7A6A3B3A2F2C2A7C8H6F8E8H5H4D1E1H2C1B2H3H7G7A5B7A8B8B1A1G1F1G2H1H8G8";
inline const char* const BOOK_LINES[] = {"f5d6c3d3c4f4c5b3c2", "f5f6e6f4e3c5c4", "f5f4e3f6d3", "f5d6c5f4e3f6d3"};

class BookTest : public EngineTest {
protected:
	void SetUp() override
	{
		search_init(&search);
		dir = make_temp_directory();
		fresh(&book);
	}
	void TearDown() override
	{
		book_clear(&book);
		search_release(&search);
	}
	// An empty book of level 2 that keeps positions down to `n_empties`.
	void fresh(Book* b, int n_empties = 30)
	{
		book_init(b);
		b->options.level = 2;
		b->options.n_empties = n_empties;
		b->search = &search;
		b->file = dir + "/book.dat"; // where side files go
	}
	// The positions of a move text, from the end back as a stored game,
	// then the book linked and negamaxed.
	void add_line(Book* b, const std::string& moves)
	{
		Board boards[61];
		board_init(&boards[0]);
		int n = 0;
		for (size_t i = 0; i + 1 < moves.size() && n < 60; i += 2) {
			boards[n + 1] = boards[n];
			const int x = (std::tolower(moves[i]) - 'a') + 8 * (moves[i + 1] - '1');
			if (!board_apply_game_move(&boards[n + 1], x)) break;
			++n;
		}
		for (int i = n; i >= 0; --i) book_insert_board(b, &boards[i]);
		book_link_all(b);
		book_run_negamax(b);
	}
	Board after(const std::string& moves)
	{
		Board b;
		board_init(&b);
		for (size_t i = 0; i + 1 < moves.size(); i += 2)
			board_apply_game_move(&b, (std::tolower(moves[i]) - 'a') + 8 * (moves[i + 1] - '1'));
		return b;
	}
	Position* find(const std::string& moves)
	{
		const Board b = after(moves);
		return book_find_position(&book, &b);
	}
	Search search;
	Book book;
	std::string dir;
};
