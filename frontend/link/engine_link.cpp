#include "frontend/link/engine_link.h"

#include "frontend/link/engine_output.h"
#include "frontend/model/move_text.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace mivaro {

std::vector<std::string> engine_arguments(bool show_search)
{
	if (show_search) return {"-vv"};
	return {};
}

bool EngineLink::start(const std::string& program, const std::vector<std::string>& args)
{
	if (!process_.start(program, args)) {
		error_ = process_.error();
		return false;
	}
	try {
		reader_ = std::thread(&EngineLink::read_output, this);
	} catch (const std::system_error& failure) {
		// The engine still takes commands; only its answers are lost.
		error_ = std::string("[pthread_create] ") + failure.what();
		return false;
	}
	return true;
}

void EngineLink::read_output()
{
	OutputParser parser(state_);
	LineAssembler lines;
	char buffer[256];
	for (;;) {
		const ssize_t n = read(process_.output(), buffer, sizeof buffer);
		if (n < 0 && errno == EINTR) continue;
		// End of file or a broken pipe: the engine is gone and nothing more
		// can come; the turn stays where it is for the caller to report.
		if (n <= 0) {
			ended_ = true;
			return;
		}
		lines.feed(buffer, static_cast<std::size_t>(n), [&](std::string_view line) { parser.line(line); });
	}
}

bool EngineLink::command(const std::string& line)
{
	if (process_.write_line(line)) return true;
	error_ = process_.error();
	return false;
}

bool EngineLink::put_move(MoveType mv)
{
	return command(mv == PASS ? "ps" : mv_to_str(mv));
}

bool EngineLink::set_board(const Bopb& bopb)
{
	std::string text = "setboard ";
	for (int row = 1; row <= 8; ++row)
		for (int column = 1; column <= 8; ++column) {
			const PieceType piece = bopb.board[square_of(row, column)];
			text += piece == BLACK ? 'X' : piece == WHITE ? 'O' : '.';
		}
	text += bopb.turn == BLACK ? " X" : " O";
	return command(text);
}

void EngineLink::abort_com_move()
{
	if (state_.st == SComThinking) command("stop");
}

void EngineLink::quit()
{
	if (process_.pid() > 0) command("quit");
	process_.finish(1000);
	if (reader_.joinable()) reader_.join();
	process_.close_output();
}

} // namespace mivaro
