/*
 * Plays the server's side of a GGS session for tests over one loopback TCP connection. accept
 * starts a reader thread that splits the client's bytes into lines, queues them in pending_ for
 * next_line and expect, and copies each into all_ for received; all of this is guarded by lock_,
 * and arrived_ wakes the waiters. On a fresh connection login runs first, and then play_match
 * builds one or two games, draws the opponent's moves from seed_ and checks the client's moves
 * with the engine's rules. Each Game keeps black's discs in player, and relative and set_relative
 * convert to and from the side to move's view.
 */
#include "tests/support/ggs_server.h"

#include "engine/board/get_moves.h"
#include "engine/board/move.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
	return left > 0 ? static_cast<int>(left) : 0;
}

// The side to move's view: its discs in player.
Board relative(const GgsServer::Game& g)
{
	return g.to_move == BLACK ? g.board : Board{g.board.opponent, g.board.player};
}

void set_relative(GgsServer::Game* g, const Board& b, int mover)
{
	g->board = mover == BLACK ? b : Board{b.opponent, b.player};
}

char square(const Board& absolute, int x)
{
	if (absolute.player & x_to_bit[x]) return '*';
	if (absolute.opponent & x_to_bit[x]) return 'O';
	return '-';
}

// Appends the diagram with every line prefixed by '|' and the rows numbered 1 to 8; square x is
// 8*row+col, so row 2, column 3 is x 19.
void draw(std::string* m, const Board& absolute, int to_move)
{
	*m += "|\n|    A B C D E F G H\n";
	for (int row = 0; row < 8; ++row) {
		*m += "| " + std::to_string(row + 1) + " ";
		for (int col = 0; col < 8; ++col) {
			m->push_back(square(absolute, 8 * row + col));
			m->push_back(' ');
		}
		*m += std::to_string(row + 1) + "\n";
	}
	*m += "|    A B C D E F G H\n|\n|";
	*m += to_move == BLACK ? "* to move\n" : "O to move\n";
}

} // namespace

GgsServer::GgsServer(std::string me) : me_(std::move(me))
{
	listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof a;
	// Binding to port 0 (a{} leaves sin_port zero) lets the system pick a free port, which
	// getsockname reads back; if any step fails, port_ stays 0.
	if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 1) != 0 ||
	    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
		return;
	port_ = ntohs(a.sin_port);
}

GgsServer::~GgsServer()
{
	disconnect();
	if (listener_ >= 0) close(listener_);
}

bool GgsServer::accept(int timeout_ms)
{
	pollfd p = {listener_, POLLIN, 0};
	if (poll(&p, 1, timeout_ms) != 1) return false;
	client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
	if (client_ < 0) return false;
	reader_ = std::thread(&GgsServer::read_lines, this);
	return true;
}

void GgsServer::read_lines()
{
	std::string partial;
	char buffer[4096];
	for (;;) {
		const ssize_t n = recv(client_, buffer, sizeof buffer, 0);
		// Zero means the peer closed and a negative value means an error or disconnect's shutdown;
		// either ends the reader, and any bytes after the last newline are dropped.
		if (n <= 0) break;
		partial.append(buffer, static_cast<size_t>(n));
		for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
			std::lock_guard<std::mutex> hold(lock_);
			pending_.push_back(partial.substr(0, end));
			all_.push_back(pending_.back());
			partial.erase(0, end + 1);
			arrived_.notify_all();
		}
	}
	std::lock_guard<std::mutex> hold(lock_);
	closed_ = true;
	arrived_.notify_all();
}

bool GgsServer::next_line(std::string* line, int timeout_ms)
{
	std::unique_lock<std::mutex> hold(lock_);
	// Lines already queued are still handed out after the connection closes; false means the
	// timeout passed, or the connection closed with nothing left.
	arrived_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [this] { return !pending_.empty() || closed_; });
	if (pending_.empty()) return false;
	*line = pending_.front();
	pending_.pop_front();
	return true;
}

bool GgsServer::expect(const std::string& prefix, int timeout_ms, std::string* line)
{
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	std::string l;
	// One deadline covers every line read, so skipped lines do not extend the wait; each skipped
	// line is gone from pending_, though all_ still holds it.
	while (next_line(&l, ms_left(deadline))) {
		if (l.compare(0, prefix.size(), prefix) != 0) continue;
		if (line) *line = l;
		return true;
	}
	return false;
}

std::vector<std::string> GgsServer::received() const
{
	std::lock_guard<std::mutex> hold(lock_);
	return all_;
}

void GgsServer::send(const std::string& text)
{
	for (size_t done = 0; client_ >= 0 && done < text.size();) {
		// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE;
		// partial writes are resumed, and an error drops the rest silently.
		const ssize_t n = ::send(client_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
		if (n <= 0) return;
		done += static_cast<size_t>(n);
	}
}

void GgsServer::disconnect()
{
	// shutdown wakes the reader's blocked recv so the join can finish; the descriptor is closed
	// only after the join, so the reader never calls recv on a closed or reused number.
	if (client_ >= 0) shutdown(client_, SHUT_RDWR);
	if (reader_.joinable()) reader_.join();
	if (client_ >= 0) close(client_);
	client_ = -1;
}

bool GgsServer::login(const std::string& login, const std::string& password, int timeout_ms)
{
	static const char* const setup[] = {"vt100 -", "bell -t -tc -tg -n -nc -ng -ni -nn", "verbose -news -faq -help -ack",
	                                    "chann %", "chann + .chat", "chann + .", "tell ."};
	static const char* const os_setup[] = {"tell /os trust +", "tell /os rated +", "tell /os request +",
	                                       "tell /os client -", "tell /os open", "mso"};
	std::string line;
	send(": Enter login (yours, or one you'd like to use).\n");
	// The login and the password must match exactly; each later setup line only needs to start
	// with the expected command, in the listed order.
	if (!next_line(&line, timeout_ms) || line != login) return false;
	send(": Enter your password.\n");
	if (!next_line(&line, timeout_ms) || line != password) return false;
	for (const char* s : setup)
		if (!next_line(&line, timeout_ms) || line.rfind(s, 0) != 0) return false;
	send("READY\n: + /os 1\n");
	for (const char* s : os_setup)
		if (!next_line(&line, timeout_ms) || line.rfind(s, 0) != 0) return false;
	return true;
}

std::string GgsServer::board_message(const Game& g, bool join, const std::string& black, const std::string& white,
                                     const std::string& clock)
{
	// An id with a '.' after its first character is treated as synchro, matching the id.0 and id.1
	// names play_match gives: ".7.0" counts as synchro and ".7" does not.
	const bool synchro = g.id.size() > 2 && g.id.find('.', 1) != std::string::npos;
	std::string m = "/os: " + std::string(join ? "join " : "update ") + g.id + (synchro ? " s8" : " 8") + " K?\n";
	const size_t n = join ? g.moves.size() : 0;
	if (join) {
		m += "|" + std::to_string(n) + " move(s)\n";
		if (n > 0) {
			m += "|\n|\n";
			draw(&m, g.initial, BLACK);
			// The move number is right-aligned in three columns: 7 gives "|  7: " and 12 gives "|
			// 12: ".
			for (size_t i = 0; i < n; ++i) m += "|" + std::string(3 - std::to_string(i + 1).size(), ' ') + std::to_string(i + 1) + ": " + g.moves[i] + "/0.00/0.01\n";
		}
	}
	if (!join || n == 0) {
		const std::string last = g.moves.empty() ? "--" : g.moves.back();
		m += "|" + std::string(3 - std::to_string(g.moves.size()).size(), ' ') + std::to_string(g.moves.size()) + ": " + last + "/0.00/0.01\n";
	}
	m += "|" + black + " (1800.0) * " + clock + "\n";
	m += "|" + white + " (1700.0) O " + clock + "\n";
	draw(&m, g.board, g.to_move);
	return m;
}

bool GgsServer::play_server_move(Game* g)
{
	const Board b = relative(*g);
	u64 moves = get_moves(b.player, b.opponent);
	if (moves == 0) {
		set_relative(g, Board{b.opponent, b.player}, g->to_move ^ 1);
		g->to_move ^= 1;
		g->moves.push_back("PA");
		return true;
	}
	// This is a 64-bit linear congruential step. seed_ carries over from match to match on one
	// server, so a test replays the same moves on every run.
	seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
	// k is the state's high bits modulo the number of legal moves; clearing the lowest set bit k
	// times makes first_bit return the k-th square from the low end, so with 4 moves and k 2 the
	// third lowest is played.
	for (int k = static_cast<int>((seed_ >> 33) % static_cast<unsigned long long>(bit_count(moves))); k > 0; --k) moves &= moves - 1;
	Move move;
	board_get_move(&b, first_bit(moves), &move);
	Board next = b;
	board_play(&next, &move);
	// set_relative gets the colour that moves next, so next is read as that side's view; to_move ^
	// 1 below is then the colour that just moved.
	set_relative(g, next, g->to_move ^ 1);
	g->to_move ^= 1;
	char text[4];
	g->moves.push_back(move_to_string(move.x, g->to_move ^ 1, text));
	return true;
}

bool GgsServer::play_client_move(Game* g, const std::string& text)
{
	const Board b = relative(*g);
	std::string lower = text;
	std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
	// Matching ignores case and the move is stored lowercased; a pass is accepted only when the
	// side to move has no legal square.
	if (lower == "pa" || lower == "ps") {
		if (get_moves(b.player, b.opponent) != 0) return false;
		set_relative(g, Board{b.opponent, b.player}, g->to_move ^ 1);
	} else {
		const int x = string_to_coordinate(lower.c_str());
		if (x < 0 || x >= 64 || ((b.player | b.opponent) & x_to_bit[x])) return false;
		Move move;
		board_get_move(&b, x, &move);
		if (move.flipped == 0) return false;
		Board next = b;
		board_play(&next, &move);
		set_relative(g, next, g->to_move ^ 1);
	}
	g->to_move ^= 1;
	g->moves.push_back(lower);
	return true;
}

GgsServer::MatchEnd GgsServer::play_match(const std::string& login, const std::string& id, bool synchro, bool client_black,
                                          int max_moves, const std::string& clock, int timeout_ms)
{
	MatchEnd end;
	const int n = synchro ? 2 : 1;
	for (int i = 0; i < n; ++i) {
		Game g;
		g.id = synchro ? id + "." + std::to_string(i) : id;
		board_init(&g.initial);
		g.board = g.initial;
		g.client = synchro ? (i == 0 ? BLACK : WHITE) : (client_black ? BLACK : WHITE);
		end.games.push_back(g);
	}
	auto name = [&](const Game& g, int colour) { return g.client == colour ? login : me_; };
	auto message = [&](const Game& g, bool join) { return board_message(g, join, name(g, BLACK), name(g, WHITE), clock); };
	const std::string players = " " + login + " (1800.0) " + me_ + " (1700.0)";
	send("/os: + match " + id + players + (synchro ? " s8" : " 8") + " R\n");
	for (const Game& g : end.games) send(message(g, true));

	auto over = [&](const Game& g) {
		const Board b = relative(g);
		return board_is_game_over(&b) || static_cast<int>(g.moves.size()) >= max_moves;
	};
	const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
	auto asked = Clock::now();
	for (;;) {
		// Server moves go first and the loop repeats while any game moved, so a client pass
		// followed by another server turn is played without waiting.
		bool moved = false;
		for (Game& g : end.games) {
			if (over(g) || g.to_move == g.client) continue;
			play_server_move(&g);
			send(message(g, false));
			asked = Clock::now();
			moved = true;
		}
		if (moved) continue;
		if (std::all_of(end.games.begin(), end.games.end(), over)) break;
		std::string line;
		if (!expect("tell /os play ", ms_left(deadline), &line)) return end;
		// took runs from the last board sent in either game, so in a synchro match a move is timed
		// from the latest message rather than from its own game's last message.
		const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
		// Offset 14 is the length of "tell /os play ": "tell /os play .7.0 F5/1.2" gives game
		// ".7.0" and move "F5", and without a '/' the move runs to the end of the line.
		const size_t at = line.find(' ', 14);
		const std::string game_id = line.substr(14, at - 14);
		const std::string move = at == std::string::npos ? "" : line.substr(at + 1, line.find('/', at) - at - 1);
		for (Game& g : end.games) {
			if (g.id != game_id || over(g) || g.to_move != g.client) continue;
			g.client_ms += took;
			if (!play_client_move(&g, move)) {
				g.client_illegal = true;
				return end;
			}
			send(message(g, false));
			asked = Clock::now();
		}
	}
	end.finished = true;
	send("/os: - match " + id + players + "\n");
	return end;
}
