// What a GGS server may send, through the client's message assembly and
// parsers: the bytes arrive in pieces of varying size, every complete
// message is classified as the client would, and its boards, matches,
// clocks and delays are parsed and the boards' moves replayed. Nothing
// needs a socket and nothing is searched.
#include "engine/board/board.h"
#include "engine/board/move.h"
#include "engine/protocols/ggs.h"
#include "engine/protocols/ggs_message.h"

#include <algorithm>

namespace {

void replay(const GGSBoard& board)
{
	Board b;
	if (board_set(&b, ggs_board_text(board.initial_board, board.initial_player).c_str()) == EMPTY) return;
	for (const std::string& text : board.moves) {
		Move move;
		if (parse_move(text.c_str(), &b, &move) == text.c_str()) return;
		if (move.x == PASS) board_pass(&b);
		else board_play(&b, &move);
	}
}

void parse(const std::vector<std::string>& message)
{
	ggs_message_kind(message);
	GGSBoard board;
	if (ggs_parse_board(message, &board) && board.join) replay(board);
	GGSMatch match;
	ggs_parse_match(message, &match);
	ggs_parse_match_end(message, &match);
	for (const std::string& line : message) ggs_parse_delay(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	GGSAssembler assembler;
	std::vector<std::string> message;
	// The first byte sets the size of the pieces the bytes arrive in.
	const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
	for (size_t at = size > 0 ? 1 : 0; at < size; at += piece) {
		assembler.append(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
		while (assembler.take(&message)) parse(message);
	}
	return 0;
}
