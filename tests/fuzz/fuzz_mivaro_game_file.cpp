// The game file reader on arbitrary bytes, and the same bytes pasted as a
// move list: a record the reader accepts must replay to its current
// position and save to a file that reads back as the same record, before
// and after the paste.
#include "frontend/files/game_file.h"
#include "frontend/files/paste.h"
#include "frontend/files/transcript.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace {

// The record saved and read back; its file must not change on the way.
void expect_saved_the_same(const mivaro::GameRecType& rec)
{
	const std::vector<std::uint8_t> bytes = mivaro::encode_game(rec);
	mivaro::GameRecType again;
	if (mivaro::decode_game(bytes, again).failed() || mivaro::encode_game(again) != bytes) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	const std::string_view text(reinterpret_cast<const char*>(data), size);
	mivaro::Game game;
	mivaro::new_game(game, 0);
	if (!mivaro::decode_game({data, size}, game.rec).failed()) {
		if (!mivaro::back_game_to(game, game.rec.cur_idx)) std::abort();
		expect_saved_the_same(game.rec);
		mivaro::transcript_text(game.rec, '\n');
	}
	mivaro::paste_moves(game, text);
	expect_saved_the_same(game.rec);
	mivaro::transcript_text(game.rec, '\r');
	return 0;
}
