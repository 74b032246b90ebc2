// The game file: what is written reads back as the same game, byte by byte
// as laid out; truncated and damaged files are refused with the caller's
// game kept; a failed save leaves the old file and no temporary file.
#include "frontend/files/game_file.h"

#include "tests/frontend/files/test_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace mivaro;
using namespace mivaro::test_games;

namespace {

// square_of takes the row first: c3 is row 3, column 3.
const int F5 = square_of(5, 6), D6 = square_of(6, 4), C3 = square_of(3, 3);

// The header fields as one tuple, so a single EXPECT_EQ compares them all and prints every field
// on a mismatch.
auto header(const GameRecType& r)
{
	return std::tuple(r.version, r.start_idx, r.last_idx, r.cur_idx, r.rand_seed, r.human_black, r.human_white,
	                  r.engine_level, r.valid_level);
}

void expect_same_record(const GameRecType& a, const GameRecType& b)
{
	EXPECT_EQ(header(a), header(b));
	// Every entry, used or not, must match in depth, colour, the whole line, score and clock.
	for (int i = 0; i < RECORD_SIZE; ++i) {
		const MRec &x = a.moves[i], &y = b.moves[i];
		EXPECT_TRUE(x.depth == y.depth && x.color == y.color && x.line == y.line && x.score == y.score && x.clock == y.clock)
			<< "entry " << i;
	}
}

// The record as a file keeps it: lines after their eighth move survive
// only for depths 9-18 in start_idx … last_idx.
GameRecType as_stored(GameRecType rec)
{
	// The file always carries RECORD_VERSION, whatever version the record held.
	rec.version = RECORD_VERSION;
	for (int i = 0; i < RECORD_SIZE; ++i) {
		MRec& entry = rec.moves[i];
		// For example, a played entry at depth 12 keeps line[0] to line[11], while one at depth 20
		// keeps only line[0] to line[7] and has the rest zeroed.
		const bool extended = i >= rec.start_idx && i <= rec.last_idx && entry.depth >= 9 && entry.depth <= 18;
		const int kept = extended ? entry.depth : 8;
		std::fill(entry.line.begin() + kept, entry.line.end(), 0);
	}
	return rec;
}

// An engine's report: the move, then a line of `n` more squares.
void report(GameRecType& rec, int i, int depth, int n, int score)
{
	MRec& entry = rec.moves[i];
	entry.depth = static_cast<std::int8_t>(depth);
	entry.score = static_cast<std::int16_t>(score);
	// line[0] is left as it was; line[1] to line[n] get squares that change with both i and k, so
	// neighbouring entries differ.
	for (int k = 1; k <= n; ++k) entry.line[k] = static_cast<MoveType>(square_of(1 + k % 8, 1 + (i + k) % 8));
}

// f5 d6 c3 from the standard start: f5 a depth-12 search, d6 a depth-20
// one, c3 an exact endgame result, each with a long line.
Game reported_game()
{
	Game game = standard_game("f5d6c3");
	// Indexes 4, 5 and 6 are f5, d6 and c3, since the entries before 4 hold the set-up discs.
	report(game.rec, 4, 12, 17, 3);
	report(game.rec, 5, 20, 17, -250);
	report(game.rec, 6, DEPTH_EXACT, 17, 64);
	game.rec.rand_seed = 123456789;
	game.rec.human_black = false;
	game.rec.human_white = true;
	game.rec.engine_level = 30;
	game.rec.valid_level = 28;
	return game;
}

// A random game to its end, each move reported with a random depth code
// and line.
Game random_game(std::mt19937& rng)
{
	Game game = standard_game();
	// set_n_turn returns a negative number once the game is over, which ends the loop.
	while (set_n_turn(game, 0) >= 0) {
		int mv = PASS;
		// The first legal square is taken, and each later one replaces it with a chance of one in
		// three; with no legal move mv stays PASS.
		for (int sq = square_of(1, 1); game.pmovecnt > 0 && sq <= square_of(8, 8); ++sq)
			if (is_legal(game.bopb, sq) && (mv == PASS || rng() % 3 == 0)) mv = sq;
		MRec entry;
		// Depth codes from -3 to 102, both inside and outside the 9-18 range that keeps long
		// lines.
		entry.depth = static_cast<std::int8_t>(static_cast<int>(rng() % 106) - 3);
		entry.score = static_cast<std::int16_t>(rng());
		for (MoveType& line_mv : entry.line) {
			const int row = static_cast<int>(rng() % 10), column = static_cast<int>(rng() % 8);
			// Row 0 gives PASS and row 9 gives NO_MOVE, so lines mix squares with both markers.
			line_mv = static_cast<MoveType>(row == 0 ? PASS : row == 9 ? NO_MOVE : square_of(row, 1 + column));
		}
		// A random clock for the side to move, since bwtick is indexed by turn - 1.
		game.clocks.bwtick[game.bopb.turn - 1] = static_cast<std::int32_t>(rng());
		EXPECT_TRUE(perf_and_rec_move(game, entry, mv));
	}
	game.rec.rand_seed = static_cast<std::int32_t>(rng());
	return game;
}

bool has_pass(const GameRecType& rec)
{
	// Only the played entries, start_idx to last_idx, are searched for a pass as the move.
	for (int i = rec.start_idx; i <= rec.last_idx; ++i)
		if (rec.moves[i].line[0] == PASS) return true;
	return false;
}

// The names in the folder, sorted.
std::vector<std::string> folder_entries(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
	// Sorted, so comparisons with expected lists do not depend on directory order.
	std::sort(names.begin(), names.end());
	return names;
}

struct MivaroFileGame : ::testing::Test {
	std::string folder;

	void SetUp() override
	{
		// The process id keeps test runs that happen at the same time from sharing a folder.
		folder = ::testing::TempDir() + "mivaro_files_" + std::to_string(getpid());
		ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	}
	// remove_all clears whatever a case left behind.
	void TearDown() override { std::filesystem::remove_all(folder); }

	// Writes and reads back through a file, and also through the bytes.
	void expect_round_trip(const GameRecType& rec)
	{
		const std::string path = folder + "/game.mvr";
		ASSERT_FALSE(write_game_file(path, rec).failed());
		GameRecType back;
		ASSERT_EQ(read_game_file(path, back).code, FILE_OK);
		// The file must hold the record as as_stored trims it.
		expect_same_record(back, as_stored(rec));
		GameRecType decoded;
		// encode_game and decode_game must give the same record as the file does.
		ASSERT_FALSE(decode_game(encode_game(rec), decoded).failed());
		expect_same_record(decoded, back);
		// Only the game file may remain; a temporary file left by the write would show here.
		EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"game.mvr"});
	}
};

} // namespace

TEST_F(MivaroFileGame, WrittenGamesReadBackTheSame)
{
	// Besides a new game and a reported one, the cases reach a position by going back, by a forced
	// pass and by letting white move first.
	const std::pair<const char*, std::function<Game()>> cases[] = {
		{"new game", [] { return standard_game(); }},
		{"reports and clocks", reported_game},
		{"gone back", [] {
			 Game game = reported_game();
			 EXPECT_TRUE(back_game_to(game, 5));
			 return game;
		 }},
		{"forced pass", [] { return forced_pass_game("c1--f8"); }},
		{"white to move", [] {
			 Game game;
			 set_board(game.bopb);
			 game.bopb.turn = WHITE;
			 init_m_rec(game);
			 play(game, "e3f5");
			 return game;
		 }},
	};
	for (const auto& [name, make] : cases) {
		SCOPED_TRACE(name);
		expect_round_trip(make().rec);
	}
	std::mt19937 rng(8);
	int passes = 0;
	for (int g = 0; g < 30; ++g) {
		const Game game = random_game(rng);
		// has_pass gives a bool, which adds 1 for each game with a pass.
		passes += has_pass(game.rec);
		expect_round_trip(game.rec);
	}
	// At least one of the 30 games must contain a pass, so the PASS form of a move is written and
	// read.
	EXPECT_GT(passes, 0);
}

TEST_F(MivaroFileGame, ReadGameReplaysToTheSavedPosition)
{
	Game saved = reported_game();
	// Going back to index 6 leaves f5 and d6 played, with c3 after the current position.
	ASSERT_TRUE(back_game_to(saved, 6));
	const std::string path = folder + "/game.mvr";
	ASSERT_FALSE(write_game_file(path, saved.rec).failed());
	Game opened;
	ASSERT_FALSE(read_game_file(path, opened.rec).failed());
	// Replaying to the stored cur_idx, 6, must rebuild the board reached before saving.
	ASSERT_TRUE(back_game_to(opened, opened.rec.cur_idx));
	EXPECT_TRUE(compare_board(opened.bopb.board, saved.bopb.board));
	// After the two moves from black's start, black is to move again.
	EXPECT_EQ(opened.bopb.turn, BLACK);
	EXPECT_EQ(opened.clocks.bwtick, saved.clocks.bwtick);
	EXPECT_FALSE(is_human(opened.rec, BLACK));
	EXPECT_TRUE(is_human(opened.rec, WHITE));
	EXPECT_EQ(opened.rec.engine_level, 30);
}

TEST(MivaroFileGameLayout, BytesOfThreeMoves)
{
	const GameRecType rec = reported_game().rec;
	const std::vector<std::uint8_t> bytes = encode_game(rec);
	// Only f5, at depth 12, has an extension: line[8] … line[11].
	ASSERT_EQ(bytes.size(), GAME_FILE_FIXED_SIZE + 4);
	// 1554 is the 18-byte header plus 96 entries of 16 bytes.
	EXPECT_EQ(GAME_FILE_FIXED_SIZE, 1554u);
	const std::vector<std::uint8_t> header = {0x4e, 0x20, 0, 4, 0, 6, 0, 7, 0x07, 0x5b, 0xcd, 0x15, 0, 1, 0, 30, 0, 28};
	// The first 18 bytes are the header() fields with reported_game's values; the indexes 4, 6 and
	// 7 appear as 16-bit words.
	EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 18), header);
	// The first set-up entry, the white disc on D4.
	EXPECT_EQ(bytes[18 + 1], WHITE);
	EXPECT_EQ(bytes[18 + 2], square_of(4, 4));
	// Entry i is the 16 bytes that start at 18 + 16 * i.
	const auto entry = [&](int i) { return std::vector<std::uint8_t>(bytes.begin() + 18 + 16 * i, bytes.begin() + 34 + 16 * i); };
	const MRec& f5 = rec.moves[4];
	// An entry is depth, colour, line[0] to line[7], then the score as a big-endian 16-bit word,
	// then four more bytes.
	std::vector<std::uint8_t> expected = {12, BLACK};
	expected.insert(expected.end(), f5.line.begin(), f5.line.begin() + 8);
	expected.insert(expected.end(), {0, 3, 0, 0, 0, 60});
	EXPECT_EQ(entry(4), expected);
	EXPECT_EQ(entry(4)[2], F5);
	const std::vector<std::uint8_t> d6 = entry(5);
	EXPECT_EQ(d6[2], D6);
	// d6's score of -250 is written as 0xff, 0x06.
	EXPECT_EQ(std::vector<std::uint8_t>(d6.begin() + 10, d6.end()), (std::vector<std::uint8_t>{0xff, 0x06, 0, 0, 0, 60}));
	EXPECT_EQ(entry(6)[2], C3);
	// Entry 7, past the last move, is all zeros.
	EXPECT_EQ(entry(7), std::vector<std::uint8_t>(16, 0));
	// f5's extra squares follow the fixed part: 12 - 8 = 4 bytes, starting at byte 1554.
	EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1554, bytes.end()), std::vector<std::uint8_t>(f5.line.begin() + 8, f5.line.begin() + 12));
}

TEST(MivaroFileGameLayout, OlderLayoutIsRead)
{
	const GameRecType rec = reported_game().rec;
	const std::vector<std::uint8_t> bytes = encode_game(rec);
	// The same game with the Booleans in 16-bit words and the entries 2
	// bytes later.
	std::vector<std::uint8_t> older(bytes.begin(), bytes.begin() + 12);
	// Each one-byte Boolean becomes a word with a zero high byte.
	older.insert(older.end(), {0, bytes[12], 0, bytes[13]});
	older.insert(older.end(), bytes.begin() + 14, bytes.end());
	ASSERT_EQ(older.size(), bytes.size() + 2);
	GameRecType read;
	ASSERT_EQ(decode_game(older, read).code, FILE_OK);
	expect_same_record(read, as_stored(rec));
	older.pop_back();
	// Dropping the last byte is refused as END_OF_FILE in the older layout too.
	EXPECT_EQ(decode_game(older, read).code, END_OF_FILE);
}

TEST(MivaroFileGameLayout, EveryTruncationIsRefused)
{
	for (const GameRecType& rec : {reported_game().rec, forced_pass_game("c1--f8").rec}) {
		const std::vector<std::uint8_t> bytes = encode_game(rec);
		// A different game from the encoded ones, so any partial overwrite of read would show.
		const GameRecType before = forced_pass_game().rec;
		for (std::size_t n = 0; n < bytes.size(); ++n) {
			GameRecType read = before;
			// Every prefix, from 0 to size - 1 bytes, is too short, and none of them may change
			// the record.
			ASSERT_EQ(decode_game({bytes.data(), n}, read).code, END_OF_FILE) << n;
			expect_same_record(read, before);
		}
	}
}

// Each case changes the file of reported_game(); the record is refused
// and the caller's one kept.
TEST(MivaroFileGameLayout, DamagedRecordsAreRefused)
{
	// Byte field of entry i: field 1 is the colour and field 2 is line[0], so line[k] is at 2 + k;
	// entry_byte(5, 4) is d6's line[2].
	const auto entry_byte = [](int i, int field) { return static_cast<std::size_t>(18 + 16 * i + field); };
	const struct {
		const char* what;
		std::vector<std::pair<std::size_t, std::uint8_t>> changes;
	} cases[] = {
		{"cur_idx = last_idx + 2", {{7, 8}}},
		{"cur_idx below start_idx", {{7, 3}}},
		{"start_idx 96", {{3, 96}}},
		{"start_idx negative", {{2, 0xff}, {3, 0xff}}},
		{"last_idx 96", {{5, 96}, {7, 96}}},
		{"last_idx negative", {{4, 0xff}}},
		{"set-up square off the board", {{entry_byte(0, 2), 99}}},
		{"set-up disc without colour", {{entry_byte(1, 1), EMPTY}}},
		{"colour 3 in an unused entry", {{entry_byte(40, 1), 3}}},
		{"border cell in a line", {{entry_byte(5, 4), 18}}},
		{"square past H8 in a line", {{entry_byte(6, 9), 81}}},
		{"illegal move", {{entry_byte(5, 2), square_of(1, 1)}}},
	};
	const std::vector<std::uint8_t> bytes = encode_game(reported_game().rec);
	const GameRecType before = forced_pass_game("c1").rec;
	for (const auto& [what, changes] : cases) {
		SCOPED_TRACE(what);
		std::vector<std::uint8_t> damaged = bytes;
		for (const auto& [at, value] : changes) damaged[at] = value;
		GameRecType read = before;
		// Each change breaks a rule of the record and must give BAD_RECORD while read keeps the
		// forced-pass game.
		EXPECT_EQ(decode_game(damaged, read).code, BAD_RECORD);
		expect_same_record(read, before);
	}
}

TEST_F(MivaroFileGame, FailedSavesKeepTheOldFileAndLeaveNoTemporaryFile)
{
	const std::string path = folder + "/game.mvr";
	const GameRecType old_game = reported_game().rec;
	ASSERT_FALSE(write_game_file(path, old_game).failed());
	// game.mvr is a file, so no path inside it can be created.
	const std::string regular = folder + "/game.mvr/x.mvr";
	ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
	GameRecType bad = standard_game("f5").rec;
	// cur_idx past last_idx + 1 makes the record invalid, and the write refuses it with
	// BAD_RECORD.
	bad.cur_idx = static_cast<std::int16_t>(bad.last_idx + 2);
	const struct {
		std::string path;
		const GameRecType& rec;
		int code;
	} cases[] = {
		{regular, old_game, ENOTDIR},                 // a folder that is a file
		{folder + "/missing/x.mvr", old_game, ENOENT}, // a missing folder
		{folder + "/sub", old_game, EISDIR},           // the rename fails
		{"", old_game, BAD_NAME},
		{folder + "/", old_game, BAD_NAME},
		{path, bad, BAD_RECORD},
	};
	for (const auto& [target, rec, code] : cases) {
		SCOPED_TRACE(target);
		EXPECT_EQ(write_game_file(target, rec).code, code);
		// sub must stay empty after every case, including the one that tries to write onto sub
		// itself.
		EXPECT_EQ(folder_entries(folder + "/sub"), std::vector<std::string>{});
	}
	// Nothing was added beside the old file and sub.
	EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"game.mvr", "sub"}));
	GameRecType read;
	ASSERT_FALSE(read_game_file(path, read).failed());
	// The old game survived every attempt, including the one with the invalid record at the same
	// path.
	expect_same_record(read, as_stored(old_game));
	// A new game replaces it whole.
	ASSERT_FALSE(write_game_file(path, standard_game("f5").rec).failed());
	ASSERT_FALSE(read_game_file(path, read).failed());
	// played reads back only f5, so nothing of the longer old game remains.
	EXPECT_EQ(played(read), "f5");
}

TEST_F(MivaroFileGame, OpeningWhatIsNotAGameFails)
{
	// A text far shorter than the fixed layout.
	std::ofstream(folder + "/notes.txt") << "f5 d6 c3";
	const struct {
		std::string path;
		int code;
	} cases[] = {
		{folder + "/missing.mvr", ENOENT},
		{folder, EISDIR},
		{folder + "/notes.txt", END_OF_FILE},
	};
	const GameRecType before = reported_game().rec;
	for (const auto& [path, code] : cases) {
		GameRecType read = before;
		// Each failure keeps the caller's record unchanged.
		EXPECT_EQ(read_game_file(path, read).code, code) << path;
		expect_same_record(read, before);
	}
}
