// Book learning: after a game the computer did not win, the last book move
// it chose among several candidates is demoted in memory, so the next game
// from the same seed goes another way.
#pragma once

#include "frontend/book/kv_book.h"
#include "frontend/book/kv_book_file.h"
#include "frontend/model/game.h"

#include <optional>
#include <string>

namespace mivaro {

// Returns the second status line: "Book - f5 @ 7" after a demotion, "Book
// restored" when there was no choice to demote and the book was reloaded
// from `files` (undoing earlier demotions), empty when the computer's
// colour (is_white) played no book move. The game's position is kept.
std::string check_lib_line(Game& game, std::optional<KvBook>& book, bool is_white, const BookFiles& files);

} // namespace mivaro
