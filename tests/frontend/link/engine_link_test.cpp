// The link against the real engine over its pipes: whole games, a person's
// moves, "stop", setboard, and the engine's end in every way it can come.
#include "frontend/link/computer_turn.h"

#include "frontend/book/kv_book_file.h"

#include "frontend/model/move_text.h"
#include "frontend/model/turn.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mivaro;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::string> test_arguments()
{
	std::vector<std::string> args = engine_arguments(true);
	// No book, so every move is a search; one thread keeps the machine free.
	args.insert(args.end(), {"-eval-file", VEXO_DATA_DIR "/eval.dat", "-book-file", "/nonexistent/none.dat", "-n", "1"});
	return args;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	while (!done()) {
		if (Clock::now() > deadline) return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

// Gone, or a zombie no one has reaped yet: either way it runs no more.
bool process_ended(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string pid_text, name, state;
	if (!(stat >> pid_text >> name >> state)) return true;
	return state == "Z" || state == "X";
}

struct MivaroLinkEngine : ::testing::Test {
	TurnState state;
	EngineLink link{state};
	Game game;
	Ranking ranking;
	const KvBook* book = nullptr;

	void SetUp() override
	{
		ASSERT_TRUE(link.start(VEXO_PROGRAM, test_arguments())) << link.error();
		new_game(game, 0);
		ASSERT_TRUE(link.command("level 2"));
		ASSERT_TRUE(link.command("init"));
	}
	void play_both(bool human_black, bool human_white)
	{
		game.rec.human_black = human_black;
		game.rec.human_white = human_white;
		set_turn(state, game, 0);
	}
	// put_move until the side to move is a person or the game is over.
	void run_computer(int max_moves)
	{
		for (int moves = 0; moves < max_moves && (state.st == SCom || state.st == SComThinking || state.st == SComDone);) {
			if (state.st == SComThinking) {
				ASSERT_TRUE(wait_until([&] { return state.st == SComDone; }, 10000)) << "no move from the engine";
				continue;
			}
			// Read before: the engine may answer a "go" before put_move returns.
			const StateType before = state.st;
			const MoveType offered = state.te;
			const bool played = put_move(state, game, link, ranking, 0, book);
			if (before == SComDone) {
				ASSERT_TRUE(played) << "the engine's move was not legal here: " << mv_to_str(offered) << " after " << recorded_game();
				++moves;
			}
		}
	}
	// The engine's own game as it saves it, the engine ended: the moves in
	// upper case, or a set-up board "<64 squares> <side>;<moves>".
	std::string engine_game()
	{
		const std::string file = ::testing::TempDir() + "mivaro_link_" + std::to_string(getpid()) + ".txt";
		std::remove(file.c_str());
		EXPECT_TRUE(link.command("save " + file));
		link.quit();
		std::ifstream in(file);
		std::string text;
		std::getline(in, text);
		std::remove(file.c_str());
		return text;
	}
	// The position the engine's own game ends in.
	Bopb engine_position()
	{
		const std::string text = engine_game();
		Bopb bopb;
		set_board(bopb);
		std::string moves = text;
		if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos) {
			empty_board(bopb);
			for (int i = 0; i < 64 && i < static_cast<int>(text.size()); ++i)
				bopb.board[square_of(i / 8 + 1, i % 8 + 1)] = text[i] == 'X' ? BLACK : text[i] == 'O' ? WHITE : EMPTY;
			bopb.turn = text.find(" O;") != std::string::npos ? WHITE : BLACK;
			moves = text.substr(semicolon + 1);
		}
		for (std::size_t i = 0; i + 1 < moves.size(); i += 2) {
			const std::string move = {static_cast<char>(std::tolower(static_cast<unsigned char>(moves[i]))), moves[i + 1]};
			if (move == "pa" || move == "ps") continue;
			// The saved game leaves the passes out.
			const MoveType mv = text_to_mv(move);
			if (m_examine(bopb, mv) == 0) perform_move(bopb, PASS);
			perform_move(bopb, mv);
		}
		return bopb;
	}
	// A person's move: the first legal square, or the pass.
	void person_plays()
	{
		MoveType mv = PASS;
		for (int sq = square_of(1, 1); sq <= square_of(8, 8) && mv == PASS; ++sq)
			if (is_square(sq) && is_legal(game.bopb, sq)) mv = static_cast<MoveType>(sq);
		select_move(state, game, mv);
		ASSERT_TRUE(confirm_move(state)) << mv_to_str(mv);
		ASSERT_TRUE(put_move(state, game, link, ranking, 0, book));
	}
	std::string recorded_game() const
	{
		std::string text;
		for (int i = game.rec.start_idx; i < record_end(game.rec); ++i)
			if (game.rec.moves[i].line[0] != PASS) text += mv_to_str(game.rec.moves[i].line[0]);
		for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		return text;
	}
};

TEST_F(MivaroLinkEngine, ComputerGameMatchesTheEngine)
{
	play_both(false, false);
	run_computer(200);
	ASSERT_EQ(state.st, SEnd);
	EXPECT_EQ(game.bopb.discs, disc_count(game.bopb, BLACK) + disc_count(game.bopb, WHITE));
	const std::string recorded = recorded_game();
	EXPECT_GE(recorded.size(), 2u * 50);
	EXPECT_EQ(engine_game(), recorded);
	const MRec& last = game.rec.moves[game.rec.last_idx];
	EXPECT_TRUE(last.depth == DEPTH_EXACT || last.depth == DEPTH_BOUND || last.depth == 0) << int(last.depth);
}

TEST_F(MivaroLinkEngine, PersonMovesAreCheckedAndSent)
{
	play_both(true, false);
	ASSERT_EQ(state.st, SNoInp);
	select_move(state, game, square_of(1, 1));
	EXPECT_EQ(state.st, SNoInp);
	EXPECT_FALSE(confirm_move(state));
	select_move(state, game, square_of(5, 6)); // f5
	EXPECT_EQ(state.st, SInp);
	ASSERT_TRUE(confirm_move(state));
	ASSERT_TRUE(put_move(state, game, link, ranking, 0, book));
	EXPECT_EQ(game.rec.moves[game.rec.start_idx].depth, DEPTH_PERSON);
	ASSERT_EQ(state.st, SCom);
	run_computer(1);
	ASSERT_EQ(state.st, SNoInp);
	EXPECT_EQ(engine_game(), recorded_game());
	EXPECT_EQ(recorded_game().size(), 4u);
}

TEST_F(MivaroLinkEngine, StopDuringSearchGivesAMove)
{
	play_both(true, false);
	select_move(state, game, square_of(5, 6));
	confirm_move(state);
	put_move(state, game, link, ranking, 0, book);
	ASSERT_TRUE(link.command("level 60"));
	put_move(state, game, link, ranking, 0, book);
	ASSERT_EQ(state.st, SComThinking);
	ASSERT_TRUE(wait_until([&] { return state.stat_changed.load(); }, 20000)) << "no search row";
	const auto asked = Clock::now();
	link.abort_com_move();
	ASSERT_TRUE(wait_until([&] { return state.st == SComDone; }, 3000));
	EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
	EXPECT_TRUE(put_move(state, game, link, ranking, 0, book)); // the move is legal
	EXPECT_EQ(engine_game(), recorded_game());
}

TEST_F(MivaroLinkEngine, SetboardAfterAnEditKeepsBothInStep)
{
	// An edited position: a few discs changed by hand, white to move.
	Bopb& b = game.bopb;
	b.board[square_of(3, 3)] = BLACK;
	b.board[square_of(6, 6)] = BLACK;
	b.board[square_of(4, 5)] = BLACK;
	b.turn = WHITE;
	init_m_rec(game);
	ASSERT_TRUE(link.set_board(game.bopb));
	play_both(false, false);
	ASSERT_EQ(game.bopb.turn, WHITE);
	run_computer(8);
	EXPECT_EQ(game.rec.cur_idx - game.rec.start_idx, 8);
}

TEST_F(MivaroLinkEngine, BookMovesArePlayedWithoutAskingTheEngine)
{
	std::string error;
	const std::optional<KvBook> shipped = load_books({"", VEXO_DATA_DIR "/kvbook.bin"}, error);
	ASSERT_TRUE(shipped) << error;
	book = &*shipped;
	play_both(false, false);
	ASSERT_EQ(state.st, SCom);
	put_move(state, game, link, ranking, 0, book);
	// Played at once, with the book's report and status line.
	ASSERT_EQ(state.st, SComDone);
	const SearchReport report = copy_report(state);
	EXPECT_EQ(report.themove.depth, DEPTH_BOOK);
	EXPECT_NE(report.stat1.find(" (book "), std::string::npos) << report.stat1;
	EXPECT_EQ(report.themove.line[0], state.te.load());
	run_computer(200);
	ASSERT_EQ(state.st, SEnd);
	int book_moves = 0;
	for (int i = game.rec.start_idx; i < record_end(game.rec) && game.rec.moves[i].depth == DEPTH_BOOK; ++i) ++book_moves;
	EXPECT_GE(book_moves, 4);
	// The engine heard the book moves as moves and searched from there on.
	EXPECT_EQ(engine_game(), recorded_game());
}

TEST_F(MivaroLinkEngine, UndoKeepsTheEngineInStep)
{
	play_both(true, false);
	for (int round = 0; round < 3; ++round) {
		// Undo while the engine is thinking: it has played a move of its
		// own by the time it reads the next line.
		person_plays();
		const Bopb before_undo = game.bopb;
		ASSERT_TRUE(link.command("level 60"));
		put_move(state, game, link, ranking, 0, book);
		ASSERT_EQ(state.st, SComThinking);
		ASSERT_TRUE(wait_until([&] { return state.stat_changed.load(); }, 20000)) << "no search row";
		ASSERT_TRUE(undo_move(state, game, link, 0));
		EXPECT_FALSE(compare_board(game.bopb.board, before_undo.board));
		EXPECT_EQ(state.st, SNoInp);
		EXPECT_FALSE(undo_move(state, game, link, 0)) << "Undo twice";
		// Then a whole exchange and an Undo of both plies.
		ASSERT_TRUE(link.command("level 2"));
		person_plays();
		run_computer(1);
		ASSERT_TRUE(undo_move(state, game, link, 0));
		person_plays();
		run_computer(1);
	}
	const Bopb engine = engine_position();
	EXPECT_TRUE(compare_board(engine.board, game.bopb.board));
	EXPECT_EQ(engine.turn, game.bopb.turn);
}

TEST(MivaroLinkProcess, QuitEndsTheEngine)
{
	TurnState state;
	EngineLink link(state);
	ASSERT_TRUE(link.start(VEXO_PROGRAM, test_arguments())) << link.error();
	const pid_t pid = link.process().pid();
	link.quit();
	EXPECT_TRUE(process_ended(pid));
}

TEST(MivaroLinkProcess, MissingEngineIsAnError)
{
	TurnState state;
	EngineLink link(state);
	EXPECT_FALSE(link.start("/nonexistent/vexo", {}));
	EXPECT_EQ(link.error().rfind("[exec] ", 0), 0u) << link.error();
	EXPECT_FALSE(link.command("go"));
}

TEST(MivaroLinkProcess, KilledEngineIsReportedNotAHang)
{
	TurnState state;
	EngineLink link(state);
	ASSERT_TRUE(link.start(VEXO_PROGRAM, test_arguments())) << link.error();
	const pid_t pid = link.process().pid();
	kill(pid, SIGKILL);
	ASSERT_TRUE(wait_until([&] { return process_ended(pid); }, 2000));
	EXPECT_TRUE(wait_until([&] { return link.ended(); }, 2000)) << "the reader did not see the end";
	EXPECT_FALSE(link.command("go"));
	EXPECT_EQ(link.error().rfind("[WritePipe] ", 0), 0u) << link.error();
	const auto start = Clock::now();
	link.quit();
	EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// A front-end killed in the middle of a search takes its engine with it.
TEST(MivaroLinkProcess, KilledFrontEndEndsTheEngineWithinASecond)
{
	int report[2];
	ASSERT_EQ(pipe(report), 0);
	const pid_t front_end = fork();
	if (front_end == 0) {
		TurnState state;
		EngineLink link(state);
		if (!link.start(VEXO_PROGRAM, test_arguments())) _exit(1);
		link.command("level 60");
		link.command("f5");
		state.st = SComThinking;
		link.command("go");
		wait_until([&] { return state.stat_changed.load(); }, 20000);
		const pid_t engine = link.process().pid();
		(void)!write(report[1], &engine, sizeof engine);
		pause();
		_exit(0);
	}
	close(report[1]);
	pid_t engine = -1;
	ASSERT_EQ(read(report[0], &engine, sizeof engine), static_cast<ssize_t>(sizeof engine));
	close(report[0]);
	ASSERT_FALSE(process_ended(engine));
	kill(front_end, SIGKILL);
	waitpid(front_end, nullptr, 0);
	EXPECT_TRUE(wait_until([&] { return process_ended(engine); }, 1000));
}

} // namespace
