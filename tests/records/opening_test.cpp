// Opening names: the generated tables against the engine's own move code,
// naming a game in any orientation, the look-up of a name, and the
// commands that use them.
#include "engine/board/move.h"
#include "engine/control/play.h"
#include "engine/records/opening.h"
#include "tests/test_support.h"

#include <cstring>
#include <memory>

namespace {

const std::string PROGRAM = VEXO_PROGRAM;
const std::string WEIGHTS = VEXO_DATA_DIR "/eval.dat";

// The board after a line played from the start, passing where the side to
// move must; false when a move is illegal.
bool replay(const char* moves, Board* board)
{
	board_init(board);
	// A forced pass uses no text: parse_move leaves s unchanged with a PASS move, which is played,
	// and the same text is parsed again. The game-over check stops this when text is left but
	// neither side can move.
	for (const char* s = moves; *s;) {
		if (board_is_game_over(board)) return false;
		Move move;
		const char* next = parse_move(s, board, &move);
		if (next == s && move.x != PASS) return false;
		board_play(board, &move);
		s = next;
	}
	return true;
}

// A game of these moves, all turned by symmetry s, its initial board too;
// `played` of them are played, the others undone.
std::unique_ptr<Play> game_of(const std::string& moves, int s = 0, int played = -1)
{
	auto play = std::make_unique<Play>();
	Board start;
	board_init(&start);
	// The initial board itself is turned by the symmetry, so the moves stay legal in every
	// orientation.
	board_symmetry(&start, s, &play->initial_board);
	Board b = play->initial_board;
	int n = 0;
	for (size_t i = 0; i + 1 < moves.size(); i += 2) {
		// A pass entry is inserted wherever the side to move has no move, so n can exceed the
		// number of listed squares.
		if (board_must_pass(&b)) {
			play->game[n] = {0, PASS, 0, 0, nullptr};
			board_play(&b, &play->game[n++]);
		}
		board_get_move(&b, symmetry_square(string_to_coordinate(moves.c_str() + i), s), &play->game[n]);
		// A move that flips nothing is illegal, so a bad case fails here.
		EXPECT_NE(play->game[n].flipped, 0u) << moves << " at " << i;
		board_play(&b, &play->game[n++]);
	}
	play->n_game = n;
	// played counts Play entries, passes included; -1 means all of them.
	play->i_game = played < 0 ? n : played;
	return play;
}

std::string name_or_none(const char* name)
{
	// Turns a null name into a string, so EXPECT_EQ compares text and prints something readable.
	return name ? name : "(none)";
}

TEST(Opening, EveryPositionIsTheCanonicalBoardOfItsNamedLine)
{
	for (const OpeningName* table : {opening_names_english, opening_names_french}) {
		int n = 0;
		// Each table ends at an entry with no name. Each entry's stored board must be the
		// canonical form of its replayed line.
		for (const OpeningName* entry = table; entry->name; ++entry, ++n) {
			const char* moves = opening_moves(entry->name);
			ASSERT_NE(moves, nullptr) << entry->name;
			Board board, unique;
			ASSERT_TRUE(replay(moves, &board)) << entry->name;
			board_unique(&board, &unique);
			EXPECT_TRUE(board_equal(&unique, &entry->board)) << entry->name << " " << moves;
		}
		EXPECT_GE(n, 30);
	}
}

TEST(Opening, EveryLineIsLegalAndEveryNameFindsItsOwnMoves)
{
	int n = 0;
	for (const OpeningLine* line = opening_lines; line->name; ++line, ++n) {
		const size_t length = std::strlen(line->moves);
		// Even and 4 to 52 characters long, that is 2 to 26 moves.
		EXPECT_TRUE(length % 2 == 0 && length >= 4 && length <= 52) << line->moves;
		Board board;
		EXPECT_TRUE(replay(line->moves, &board)) << line->name;
		// Looking up a line's own name must give back that line's moves, so no other line shadows
		// it.
		EXPECT_EQ(name_or_none(opening_moves(line->name)), line->moves) << line->name;
	}
	EXPECT_GE(n, 100);
	EXPECT_STREQ(opening_lines[0].name, "perpendiculaire") << "French names come first";
}

TEST(Opening, SameNameInEveryOrientation)
{
	const struct {
		const char* moves;
		const char* english;
		const char* french;
	} cases[] = {
	    {"f5d6", "perpendicular", "perpendiculaire"},
	    {"f5f4", "parallel", "parallèle"},
	    {"f5f6", "diagonal", "diagonale"},
	    {"f5d6c3d3c4", "tiger", "tigre"},
	    {"f5d6c4d3c5", "cat", "chat"},
	    {"f5d6c5f4e3c6d3f6e6d7", "rose", "rose"},
	    // The French table does not name the chimney: the diagonal stays.
	    {"f5f6e6d6c5f4", "chimney", "diagonale"},
	};
	// s runs over all eight symmetries of the board.
	for (const auto& c : cases)
		for (int s = 0; s < 8; ++s) {
			const auto play = game_of(c.moves, s);
			EXPECT_EQ(name_or_none(opening_name(play.get(), OPENING_ENGLISH)), c.english) << c.moves << " symmetry " << s;
			EXPECT_EQ(name_or_none(opening_name(play.get(), OPENING_FRENCH)), c.french) << c.moves << " symmetry " << s;
		}
}

TEST(Opening, LatestNamedPositionOfThePlayedMoves)
{
	const struct {
		const char* moves;
		int played; // -1: all
		const char* english;
	} cases[] = {
	    {"", -1, nullptr},
	    {"f5", -1, nullptr},
	    {"f5d6c3", -1, "perpendicular"},
	    {"f5d6c3d3c4f4", -1, "tiger"},
	    {"f5d6c3d3c4f4c5", -1, "tiger"},
	    {"f5d6c3d3c4f4c6", -1, "spencer"},
	    {"f5d6c3d3c4f4c6", 6, "tiger"}, // undone moves do not count
	    {"f5d6c3d3c4f4c6", 1, nullptr},
	};
	// With played set to 6, "tiger" is named although c6 is stored after it; with played set to 1,
	// only f5 counts and no name is found.
	for (const auto& c : cases) {
		const auto play = game_of(c.moves, 0, c.played);
		EXPECT_EQ(name_or_none(opening_name(play.get(), OPENING_ENGLISH)), name_or_none(c.english)) << c.moves << " " << c.played;
	}
}

TEST(Opening, MovesOfANameWhateverItsCaseAccentsAndPunctuation)
{
	const char* const tiger = "f5d6c3d3c4";
	const struct {
		const char* text;
		const char* moves;
	} cases[] = {
	    {"Tigre", tiger},
	    {"tiger", tiger},
	    {"TIGER", tiger},
	    {"  \xC2\xAB tigre \xC2\xBB !", tiger}, // guillemets and no-break spaces
	    {"\"Tiger\"", tiger},
	    {"perpendiculaire", "f5d6"},
	    {"perpendicular opening", "f5d6"},
	    {"Perpendicular-Opening.", "f5d6"},
	    {"parallele", "f5f4"},
	    {"parallèle", "f5f4"},
	    {"PARALL\xC3\x88LE", "f5f4"},
	    {"parallel opening", "f5f4"},
	    {"diagonale", "f5f6"},
	    {"chat", "f5d6c4d3c5"},
	    {"Rose-Bill", "f5d6c3d3c4f4c5b3c2"},
	    {"rose bill", "f5d6c3d3c4f4c5b3c2"},
	    {"compoth", "f5d6c3d3c4f4f6f3"},
	    {"F.A.T.", "f5d6c3d3c4f4f6f3e6e7d7g6f8f7g5h6h4g4h3h5h7c5b4"},
	    {"aubrey", "f5d6c3d3c4b3"},
	    {"Tanaka", "f5d6c3d3c4b3"},
	    // "ganglion / no-cat" names another line: "ganglion" keeps its own.
	    {"ganglion", "f5d6c3g5"},
	    {"ganglion / no-cat", "f5d6c4g5"},
	    {"nonsense", nullptr},
	    {"", nullptr},
	    {" .,;! ", nullptr},
	    {"tiger 2", nullptr},
	    {"tigers", nullptr},
	    {"tige", nullptr},
	    {"f5d6", nullptr},
	    {"tigr\xC3", nullptr},
	    {"tigre\xF0\x9F", nullptr},
	    {"\xE9", nullptr},
	    {"\xFF\xFE", nullptr},
	    {"t\x80igre", nullptr},
	};
	// The look-up ignores case, accents, punctuation and a trailing "opening". Extra words, a
	// suffix, a shorter word, a move list and malformed UTF-8 all find nothing.
	for (const auto& c : cases) EXPECT_EQ(name_or_none(opening_moves(c.text)), name_or_none(c.moves)) << c.text;
}

// A truncated sequence at the very end of an allocation: the decoder must
// stop at the NUL (the sanitizer build reports any read past it).
TEST(Opening, TruncatedUtf8NeverReadsPastTheEnd)
{
	for (const std::string tail : {"\xC3", "\xE2\x80", "\xF0\x9F\x98", "\xF7\xBF\xBF"}) {
		const std::string text = "tigre" + tail;
		// An exact-size heap copy puts the NUL at the very end of the allocation, so a sanitizer
		// build catches any read past it.
		const auto copy = std::make_unique<char[]>(text.size() + 1);
		std::memcpy(copy.get(), text.c_str(), text.size() + 1);
		EXPECT_EQ(opening_moves(copy.get()), nullptr);
	}
}

ProgramResult session(const std::string& input)
{
	return run_session(PROGRAM, {"-eval-file", WEIGHTS, "-n", "1", "-l", "1"}, {{0, input}});
}

TEST(OpeningCommands, NamesAndPlaysThroughTheTextProtocol)
{
	const ProgramResult none = session("opening\nouverture\n");
	EXPECT_EQ(none.status, 0);
	EXPECT_NE(none.out.find(">\n?\n"), std::string::npos) << none.out;
	EXPECT_EQ(none.err.find("Unknown"), std::string::npos) << none.err;

	// A name in either language or in capitals plays the same five moves as the move list. 60 - 5
	// = 55 empties, with the sixth ply next.
	for (const char* line : {"play tiger", "play Tigre", "play TIGER", "play f5d6c3d3c4"}) {
		const ProgramResult r = session(std::string(line) + "\nopening\nouverture\n");
		EXPECT_NE(r.out.find(">\ntiger\n"), std::string::npos) << line << r.out;
		EXPECT_NE(r.out.find(">\ntigre\n"), std::string::npos) << line << r.out;
		EXPECT_NE(r.out.find("ply  6 (55 empties)"), std::string::npos) << line;
		EXPECT_EQ(r.err.find("Unknown"), std::string::npos) << line << r.err;
	}
	const ProgramResult parallel = session("play parallele\nouverture\nopening\n");
	// The French command runs first, so the English name is searched only after the French
	// answer's position.
	const size_t french = parallel.out.find(">\nparallèle\n");
	ASSERT_NE(french, std::string::npos) << parallel.out;
	EXPECT_NE(parallel.out.find(">\nparallel\n", french), std::string::npos) << parallel.out;

	const ProgramResult help = session("help commands\n");
	EXPECT_NE(help.out.find("  opening             name the opening of the game (English).\n"
	                        "  ouverture           name the opening of the game (French).\n"),
	          std::string::npos);
}

TEST(OpeningCommands, ForcedLineByName)
{
	// The name is quoted and in capitals; the ten "go" commands play the forced line to its tenth
	// move.
	std::string input = "force \"ROSE\"\n";
	for (int i = 0; i < 10; ++i) input += "go\n";
	input += "opening\n";
	const ProgramResult r = session(input);
	EXPECT_NE(r.out.find(">\nrose\n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("Vexo plays F5"), std::string::npos);
	EXPECT_NE(r.out.find("Vexo plays D7"), std::string::npos) << "the tenth move of the rose";
	EXPECT_EQ(r.err.find("Unknown"), std::string::npos) << r.err;
}

TEST(OpeningCommands, UnknownNameWarnsAndPlaysNothing)
{
	const ProgramResult r = session("play nonsense\nforce nonsense\nopening\n");
	const std::string warning = "\nWARNING: Unknown opening or illegal move: \"nonsense\"\n";
	const size_t first = r.err.find(warning);
	ASSERT_NE(first, std::string::npos) << r.err;
	EXPECT_NE(r.err.find(warning, first + 1), std::string::npos) << "play and force both warn" << r.err;
	EXPECT_NE(r.out.find(">\n?\n"), std::string::npos) << r.out;
	// No "ply  2" in the output shows that neither command played a move.
	EXPECT_EQ(r.out.find("ply  2"), std::string::npos) << "no move played";
	// f5 is played before "zz" stops the command, so no warning is printed.
	const ProgramResult partly = session("play f5 zz\n");
	EXPECT_EQ(partly.err.find("Unknown"), std::string::npos) << "moves were played: no warning";
}

} // namespace
