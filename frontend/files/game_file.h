// The game file: the whole record with big-endian integers, an 18-byte
// header, the 96 entries of 16 bytes with the first 8 moves of each line,
// then the rest of the lines of depth 9 to 18. Files written by older
// versions, with a 20-byte header, are still read. A file is untrusted
// input: a record that the front-end could not show or replay safely is
// refused whole.
#pragma once

#include "frontend/files/file_error.h"
#include "frontend/model/game.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mivaro {

// The header and the entries; the extension follows.
inline constexpr std::size_t GAME_FILE_FIXED_SIZE = 18 + RECORD_SIZE * 16;

// 0 ≤ start_idx < 96, 0 ≤ last_idx < 96 and start_idx ≤ cur_idx ≤ last_idx + 1.
bool record_indices_valid(const GameRecType& rec);

// The file's bytes, version 20000 whatever `rec` says. Of each line, the
// entry keeps 8 moves and the extension the rest when the depth is 9-18:
// other lines read back with 0 after the eighth move.
std::vector<std::uint8_t> encode_game(const GameRecType& rec);
// rec := the game the bytes hold. On failure rec is untouched: END_OF_FILE
// when they end early, BAD_RECORD when the indices are out of range, an
// entry holds a value no move or colour has, or the moves up to cur_idx do
// not replay from the set-up.
FileError decode_game(std::span<const std::uint8_t> bytes, GameRecType& rec);

// decode_game on the file's bytes; rec is untouched on any failure.
FileError read_game_file(const std::string& path, GameRecType& rec);
// Replaces the file whole (see replace_file); BAD_RECORD, with nothing
// written, for a record whose indices are out of range.
FileError write_game_file(const std::string& path, const GameRecType& rec);

} // namespace mivaro
