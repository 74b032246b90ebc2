#include "frontend/files/game_file.h"

#include "frontend/files/file_io.h"

namespace mivaro {

namespace {

constexpr std::size_t HEADER_SIZE = 18;
constexpr std::size_t OLD_HEADER_SIZE = 20;
constexpr std::size_t ENTRY_SIZE = 16;
// The moves of a line kept in its entry; a line of depth 9-18 keeps the
// others in the extension.
constexpr int ENTRY_MOVES = 8;
constexpr int MAX_EXTENDED_DEPTH = 18;
// Whatever follows the extension is not read, so a larger file (a wrong
// choice in the open dialog) costs no more than a game.
constexpr std::size_t MAX_FILE_SIZE =
	OLD_HEADER_SIZE + RECORD_SIZE * ENTRY_SIZE + RECORD_SIZE * (MAX_EXTENDED_DEPTH - ENTRY_MOVES);

int extension_length(const MRec& entry)
{
	return entry.depth > ENTRY_MOVES && entry.depth <= MAX_EXTENDED_DEPTH ? entry.depth - ENTRY_MOVES : 0;
}

void put16(std::vector<std::uint8_t>& out, int value)
{
	out.push_back(static_cast<std::uint8_t>(value >> 8));
	out.push_back(static_cast<std::uint8_t>(value));
}

void put32(std::vector<std::uint8_t>& out, std::int32_t value)
{
	put16(out, value >> 16);
	put16(out, value);
}

void put_moves(std::vector<std::uint8_t>& out, const MRec& entry, int from, int to)
{
	for (int k = from; k < to; ++k) out.push_back(static_cast<std::uint8_t>(entry.line[k]));
}

// Big-endian fields in order; the caller checks that they are there.
struct Reader {
	std::span<const std::uint8_t> bytes;
	std::size_t at = 0;

	bool has(std::size_t n) const { return bytes.size() - at >= n; }
	std::uint8_t u8() { return bytes[at++]; }
	std::int8_t s8() { return static_cast<std::int8_t>(u8()); }
	std::uint32_t field(int size)
	{
		std::uint32_t value = 0;
		for (int k = 0; k < size; ++k) value = value << 8 | u8();
		return value;
	}
	std::int16_t s16() { return static_cast<std::int16_t>(field(2)); }
	std::int32_t s32() { return static_cast<std::int32_t>(field(4)); }
	void moves(MRec& entry, int from, int to)
	{
		for (int k = from; k < to; ++k) entry.line[k] = s8();
	}
};

// The older layout kept the two Booleans in 16-bit words. Its first entry
// starts 2 bytes later, so where the new layout has the first set-up
// entry's line[1] and line[2] it has that entry's colour and square: 2 and
// 40, the white disc on D4 that every game from the standard start lists
// first. No line holds 2, which is no square, so a file in the new layout
// that is accepted is never taken for an older one.
bool older_layout(std::span<const std::uint8_t> bytes)
{
	return bytes[HEADER_SIZE + 3] == WHITE && bytes[HEADER_SIZE + 4] == square_of(4, 4);
}

void read_header(Reader& in, GameRecType& rec, bool older)
{
	rec.version = in.s16();
	rec.start_idx = in.s16();
	rec.last_idx = in.s16();
	rec.cur_idx = in.s16();
	rec.rand_seed = in.s32();
	rec.human_black = (older ? in.s16() & 0xff : in.u8()) != 0;
	rec.human_white = (older ? in.s16() & 0xff : in.u8()) != 0;
	rec.engine_level = in.s16();
	rec.valid_level = in.s16();
}

void read_entry(Reader& in, MRec& entry)
{
	entry.depth = in.s8();
	entry.color = in.s8();
	in.moves(entry, 0, ENTRY_MOVES);
	entry.score = in.s16();
	entry.clock = in.s32();
}

bool is_line_value(MoveType mv)
{
	return mv == PASS || mv == NO_MOVE || is_square(mv);
}

// What the front-end relies on in a record it shows: colours and moves it
// can index the board with, and a current position that replays.
bool loadable(const GameRecType& rec)
{
	for (const MRec& entry : rec.moves) {
		if (entry.color != EMPTY && entry.color != BLACK && entry.color != WHITE) return false;
		for (const MoveType mv : entry.line)
			if (!is_line_value(mv)) return false;
	}
	Game game;
	game.rec = rec;
	return back_game_to(game, rec.cur_idx);
}

} // namespace

bool record_indices_valid(const GameRecType& rec)
{
	return rec.start_idx >= 0 && rec.start_idx < RECORD_SIZE && rec.last_idx >= 0 && rec.last_idx < RECORD_SIZE
	       && rec.start_idx <= rec.cur_idx && rec.cur_idx <= rec.last_idx + 1;
}

std::vector<std::uint8_t> encode_game(const GameRecType& rec)
{
	std::vector<std::uint8_t> out;
	out.reserve(MAX_FILE_SIZE);
	put16(out, RECORD_VERSION);
	put16(out, rec.start_idx);
	put16(out, rec.last_idx);
	put16(out, rec.cur_idx);
	put32(out, rec.rand_seed);
	out.push_back(rec.human_black);
	out.push_back(rec.human_white);
	put16(out, rec.engine_level);
	put16(out, rec.valid_level);
	for (const MRec& entry : rec.moves) {
		out.push_back(static_cast<std::uint8_t>(entry.depth));
		out.push_back(static_cast<std::uint8_t>(entry.color));
		put_moves(out, entry, 0, ENTRY_MOVES);
		put16(out, entry.score);
		put32(out, entry.clock);
	}
	const int first = rec.start_idx < 0 ? 0 : rec.start_idx;
	const int last = rec.last_idx < RECORD_SIZE ? rec.last_idx : RECORD_SIZE - 1;
	for (int i = first; i <= last; ++i) {
		const MRec& entry = rec.moves[i];
		put_moves(out, entry, ENTRY_MOVES, ENTRY_MOVES + extension_length(entry));
	}
	return out;
}

FileError decode_game(std::span<const std::uint8_t> bytes, GameRecType& rec)
{
	// The layout is told by bytes 21 and 22.
	if (bytes.size() < HEADER_SIZE + 5) return {END_OF_FILE};
	const bool older = older_layout(bytes);
	Reader in{bytes};
	GameRecType read;
	read_header(in, read, older);
	if (!in.has(RECORD_SIZE * ENTRY_SIZE)) return {END_OF_FILE};
	for (MRec& entry : read.moves) read_entry(in, entry);
	if (!record_indices_valid(read)) return {BAD_RECORD};
	for (int i = read.start_idx; i <= read.last_idx; ++i) {
		MRec& entry = read.moves[i];
		const int n = extension_length(entry);
		if (!in.has(static_cast<std::size_t>(n))) return {END_OF_FILE};
		in.moves(entry, ENTRY_MOVES, ENTRY_MOVES + n);
	}
	if (!loadable(read)) return {BAD_RECORD};
	rec = read;
	return {};
}

FileError read_game_file(const std::string& path, GameRecType& rec)
{
	std::vector<std::uint8_t> bytes;
	const FileError error = read_file_start(path, MAX_FILE_SIZE, bytes);
	return error.failed() ? error : decode_game(bytes, rec);
}

FileError write_game_file(const std::string& path, const GameRecType& rec)
{
	if (!record_indices_valid(rec)) return {BAD_RECORD};
	return replace_file(path, encode_game(rec));
}

} // namespace mivaro
