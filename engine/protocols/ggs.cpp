/*
 * Runs the client's side of a GGS session: a loop reads local commands and server messages, and
 * sends keep-alives and scheduled commands. Each server message goes to the first entry of the
 * `messages` table whose test accepts it. Local lines are either run by the `commands` table or
 * sent to the server as typed. All state sits in the single `session`, so `ggs_init` must run
 * before `ggs_loop`, and `ggs_free` must run last.
 */
#include "engine/protocols/ggs.h"

#include "engine/book/book_file.h"
#include "engine/control/event.h"
#include "engine/control/options.h"
#include "engine/control/play.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/protocols/ggs_game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// How long the server may go without a refresh from `keep_alive`: 60000 ms.
constexpr long long KEEP_ALIVE_MS = 60000;
// The wait after one of my matches ends before the next repeat of a looped command is sent.
constexpr long long LOOP_PAUSE_MS = 10000;

// At most this many operators, as GGS accounts go.
constexpr size_t MAX_ADMINS = 6;

// Created by `ggs_init` and destroyed by `ggs_free`; the handlers and `step` reach it only through
// the pointer they are given.
std::unique_ptr<GGSSession> session;

// Holds a reference to the received lines, not a copy, so a Message must not outlive the vector it
// was made from.
struct Message {
	const std::vector<std::string>& lines;
	std::string first;
	std::vector<std::string> words; // of the first line
};

bool starts_with(const std::string& s, const char* prefix)
{
	// A string shorter than the prefix compares unequal, so "AL" does not start with "ALERT".
	return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool is_os(const Message& m, const char* sign)
{
	// Requiring three words lets `request` read `words[2]` without a bounds check.
	return m.words.size() > 2 && m.words[0] == "/os:" && m.words[1] == sign;
}

bool is_mine(const GGSSession* s, const GGSMatch& match)
{
	return match.player[0].name == s->me || match.player[1].name == s->me;
}

// The logins of the `ggs-admins` option (commas or blanks between them),
// whose tells the client runs as commands; none by default, so that no one
// on the server can drive the client unless its owner says so.
std::vector<std::string> admins()
{
	std::vector<std::string> names;
	// An unset option reads as empty text, which yields no operators.
	std::string text = options.ggs_admins ? options.ggs_admins : "";
	for (char& c : text)
		if (c == ',') c = ' ';
	// Commas become blanks first, so "ann,bob cy" gives three names; names after the sixth are
	// dropped without notice.
	for (const std::string& w : ggs_words(text))
		if (names.size() < MAX_ADMINS) names.push_back(w);
	return names;
}

// A tell arrives as "name: text"; only an operator's whole login counts.
std::string admin_of(const Message& m)
{
	if (m.words.empty()) return "";
	// The list is rebuilt from the option on every call.
	for (const std::string& admin : admins())
		if (m.words[0] == admin + ":") return admin;
	return "";
}

void open_for_matches(GGSSession* s)
{
	// Offers or withdraws the client for new matches, depending on the `ggs-open` option.
	ggs_send(&s->client, "tell /os open %d\n", options.ggs_open ? 1 : 0);
}

void send_login(GGSSession* s, const Message&)
{
	ggs_send(&s->client, "%s\n", s->me.c_str());
}

void send_password(GGSSession* s, const Message&)
{
	const char* me = s->me.c_str();
	// Sent through the masking path so that neither the log nor the console shows the password;
	// the doubled %% below reaches the server as a single %.
	ggs_send_secret(&s->client, options.ggs_password);
	ggs_send(&s->client, "vt100 -\n");
	ggs_send(&s->client, "bell -t -tc -tg -n -nc -ng -ni -nn\n");
	ggs_send(&s->client, "verbose -news -faq -help -ack\n");
	ggs_send(&s->client, "chann %%\n");
	ggs_send(&s->client, "chann + .chat\n");
	ggs_send(&s->client, "chann + .%s\n", me);
	ggs_send(&s->client, "tell .%s Hello!\n", me);
}

void os_on(GGSSession* s, const Message&)
{
	std::printf("[received GGS_OS_ON]\n");
	// Sets the /os options the client needs once the service reports it is on, then sends the open
	// state.
	ggs_send(&s->client, "tell /os trust +\n");
	ggs_send(&s->client, "tell /os rated +\n");
	ggs_send(&s->client, "tell /os request +\n");
	ggs_send(&s->client, "tell /os client -\n");
	open_for_matches(s);
	ggs_send(&s->client, "mso\n");
}

void os_off(GGSSession*, const Message&)
{
	std::printf("[received GGS_OS_OFF]\n");
}

void match_on(GGSSession* s, const Message& m)
{
	GGSMatch match;
	ggs_parse_match(m.lines, &match);
	// Matches between other players are only logged and leave the session state alone.
	if (!is_mine(s, match)) {
		std::printf("[received GGS_WATCH_ON]\n");
		return;
	}
	std::printf("[received GGS_MATCH_ON]\n");
	s->in_match = true;
	s->match_type = match.type;
	// Closes the client to further matches while this one is under way; `keep_alive` keeps sending
	// this until the match ends.
	ggs_send(&s->client, "tell /os open 0\n");
}

// A random start is no opening: it would fill the book with positions no
// game reaches.
void store_match(GGSSession* s)
{
	UI* ui = s->ui;
	if (s->match_type.random) return;
	// A synchro match has been followed on both controllers, so both games are stored.
	if (s->match_type.synchro) {
		std::printf("[store match #1]\n");
		play_store(&ui->play[0]);
		std::printf("[store match #2]\n");
		play_store(&ui->play[1]);
	} else {
		std::printf("[store match]\n");
		play_store(&ui->play[0]);
	}
	// The flag is cleared only when the save succeeds, so a failed save is tried again after the
	// next match.
	if (ui->book.need_saving && book_save(&ui->book, options.book_file)) ui->book.need_saving = false;
}

void match_off(GGSSession* s, const Message& m)
{
	GGSMatch match;
	ggs_parse_match_end(m.lines, &match);
	if (!is_mine(s, match)) {
		std::printf("[received GGS_WATCH_OFF]\n");
		return;
	}
	std::printf("[received GGS_MATCH_OFF]\n");
	store_match(s);
	s->in_match = false;
	open_for_matches(s);
	// With `loop 3`, `loop` sends once and leaves 2; each of my match ends decrements and
	// schedules a send, so the command goes out three times in all.
	if (s->loop_count > 0) {
		if (options.info) std::fprintf(stderr, "<loop %d>\n", s->loop_count);
		--s->loop_count;
		// The repeat is only scheduled here; `send_when_due` sends it once the pause has passed.
		s->loop_due = real_clock() + LOOP_PAUSE_MS;
	}
}

void board(GGSSession* s, const Message& m)
{
	GGSBoard b;
	ggs_parse_board(m.lines, &b);
	ggs_board(s, b);
}

void request(GGSSession* s, const Message& m)
{
	s->last_request = m.words[2];
	std::printf("[received GGS_REQUEST]\n");
}

void admin(GGSSession* s, const Message& m)
{
	std::printf("[received GGS_ADMIN_CMD]\n");
	// The command is the first line after the "name:" word, with leading blanks skipped; "ann:
	// who" gives "who". The server then gets the command, followed by a tell to the operator.
	const char* command = parse_skip_spaces(m.first.c_str() + m.words[0].size() + m.first.find(m.words[0]));
	ggs_send(&s->client, "%s\ntell %s command processed\n", command, admin_of(m).c_str());
}

void delay(GGSSession* s, const Message& m)
{
	const int seconds = ggs_parse_delay(m.first);
	std::printf("[received GGS_SAIO_DELAY]\n");
	// With nothing typed yet there is nothing to retry, so any pending retry is cancelled.
	if (s->last_command.empty()) {
		s->retry_due = 0;
		return;
	}
	s->retry_command = s->last_command;
	// A delay of 5 seconds schedules the last typed line for 5000 ms from now.
	s->retry_due = real_clock() + seconds * 1000LL;
	std::printf("[received GGS_SAIO_DELAY, retry request in %.1f s]\n", seconds * 1.0);
}

void alert(GGSSession*, const Message&)
{
	std::printf("[received ALERT]\n");
}

bool is_login_prompt(const Message& m)
{
	return starts_with(m.first, ": Enter login (yours, or one you'd like to use).");
}

bool is_password_prompt(const Message& m)
{
	return starts_with(m.first, ": Enter your password.");
}

bool is_os_on(const Message& m)
{
	return starts_with(m.first, ": + /os 1");
}

bool is_os_off(const Message& m)
{
	return starts_with(m.first, ": - /os 1");
}

bool is_match_on(const Message& m)
{
	GGSMatch match;
	// The message is parsed here to pick the handler, and parsed again inside the handler.
	return ggs_parse_match(m.lines, &match);
}

bool is_match_off(const Message& m)
{
	GGSMatch match;
	return ggs_parse_match_end(m.lines, &match);
}

bool is_board(const Message& m)
{
	GGSBoard b;
	return ggs_parse_board(m.lines, &b);
}

bool is_request(const Message& m)
{
	return is_os(m, "+");
}

bool is_admin(const Message& m)
{
	return !admin_of(m).empty();
}

bool is_delay(const Message& m)
{
	return ggs_parse_delay(m.first) >= 0;
}

bool is_alert(const Message& m)
{
	return starts_with(m.first, "ALERT");
}

// In this order: a match line would also pass for a request.
const struct {
	const char* name;
	bool (*match)(const Message& m);
	void (*handle)(GGSSession* s, const Message& m);
} messages[] = {
    {"login", is_login_prompt, send_login},
    {"password", is_password_prompt, send_password},
    {"os on", is_os_on, os_on},
    {"os off", is_os_off, os_off},
    {"match on", is_match_on, match_on},
    {"match off", is_match_off, match_off},
    {"board", is_board, board},
    {"request", is_request, request},
    {"admin", is_admin, admin},
    {"delay", is_delay, delay},
    {"alert", is_alert, alert},
};

Message message_of(const std::vector<std::string>& lines)
{
	// An empty message gives an empty first line and no words, so each test simply fails.
	Message m{lines, lines.empty() ? "" : lines[0], {}};
	m.words = ggs_words(m.first);
	return m;
}

void handle(GGSSession* s, const std::vector<std::string>& lines)
{
	// Every line is echoed, even when no handler accepts the message.
	for (const std::string& line : lines) std::printf("GGS> %s\n", line.c_str());
	const Message m = message_of(lines);
	for (const auto& kind : messages) {
		if (kind.match(m)) {
			kind.handle(s, m);
			break;
		}
	}
	std::fflush(stdout);
}

void send_line(GGSSession* s, const std::string& line)
{
	ggs_send(&s->client, "%s\n", line.c_str());
}

// Local commands: false when the client must end.
bool stop(GGSSession* s, const char*)
{
	Play* play = s->ui->play;
	// If the first controller is not thinking, the stop goes to the second.
	ui_stop_search(play[0].state == PLAY_THINKING ? &play[0] : &play[1]);
	return true;
}

bool loop(GGSSession* s, const char* param)
{
	int n;
	const char* rest = parse_int(param, &n);
	// Without a leading number the count defaults to 100; a count of zero or less stores the
	// command without sending it.
	if (rest == param) n = 100;
	s->loop_count = n;
	s->loop_command = parse_skip_spaces(rest);
	// Recording the line as typed lets a server delay retry it.
	s->last_command = s->loop_command;
	if (s->loop_count > 0) {
		if (options.info) std::fprintf(stderr, "<loop %d>\n", s->loop_count);
		--s->loop_count;
		send_line(s, s->loop_command);
	}
	return true;
}

bool quit(GGSSession*, const char*)
{
	return false;
}

// The end of standard input is not the end of a client that runs unattended.
bool end_of_input(GGSSession*, const char*)
{
	return true;
}

const struct {
	const char* name;
	bool (*run)(GGSSession* s, const char* param);
} commands[] = {
    {"stop", stop}, {"loop", loop}, {"quit", quit}, {"q", quit}, {"eof", end_of_input},
};

bool command(GGSSession* s, const char* line)
{
	const size_t n = std::strlen(line);
	// Each buffer has room for the whole line plus its terminator, because `parse_command` writes
	// C strings.
	std::string cmd(n + 1, '\0'), param(n + 1, '\0');
	parse_command(line, cmd.data(), param.data(), static_cast<int>(n));
	cmd.resize(std::strlen(cmd.c_str()));
	param.resize(std::strlen(param.c_str()));
	// A local command name is run here and never reaches the server.
	for (const auto& c : commands)
		if (cmd == c.name) return c.run(s, param.c_str());
	// Any other line goes to the server as "cmd param"; "who" with no parameter is sent as "who ".
	s->last_command = cmd + " " + param;
	send_line(s, s->last_command);
	return true;
}

void keep_alive(GGSSession* s, long long now)
{
	// Acts only after more than KEEP_ALIVE_MS since the last refresh; `ggs_init` sets the first
	// reference time.
	if (now - s->last_refresh <= KEEP_ALIVE_MS) return;
	if (s->in_match) ggs_send(&s->client, "tell /os open 0\n");
	else open_for_matches(s);
	ggs_send(&s->client, "tell /os continue\n");
	s->last_refresh = now;
}

void send_when_due(GGSSession* s, long long now)
{
	// A due time of zero means nothing is scheduled; it is cleared before sending, so each
	// schedule sends once.
	if (s->loop_due && now >= s->loop_due) {
		s->loop_due = 0;
		send_line(s, s->loop_command);
	}
	if (!s->retry_command.empty() && s->retry_due && now >= s->retry_due) {
		s->retry_due = 0;
		send_line(s, s->retry_command);
	}
}

// One pass of the loop; false when the client must end.
bool step(GGSSession* s)
{
	// The short sleep keeps the loop from spinning on an idle connection.
	std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (char* line = event_peek(&s->ui->event)) {
		const bool go_on = command(s, line);
		// The peeked line is released with free once the command has run.
		std::free(line);
		if (!go_on) return false;
	}
	const long long now = real_clock();
	keep_alive(s, now);
	send_when_due(s, now);
	// Read before taking: what arrived before the connection closed is
	// handled first.
	const bool connected = s->client.loop;
	std::vector<std::string> message;
	while (ggs_client_take(&s->client, &message)) handle(s, message);
	if (connected) return true;
	std::printf("[GGS connection closed by the server]\n");
	std::fflush(stdout);
	return false;
}

} // namespace

const char* ggs_message_kind(const std::vector<std::string>& lines)
{
	// Uses the same table and tests as `handle`, so the name returned is the handler that message
	// would reach.
	const Message m = message_of(lines);
	for (const auto& kind : messages)
		if (kind.match(m)) return kind.name;
	return "";
}

void ggs_init(UI* ui)
{
	// Exits with a fatal error before anything is built unless the connection options are set.
	ui_login();
	session = std::make_unique<GGSSession>();
	session->ui = ui;
	session->me = options.ggs_login;
	ui_play_init(ui, nullptr);
	// The second controller plays the second game of a synchro match, so it shares the UI's book
	// and type; it starts with one task so that the first can have them all.
	Play* second = &ui->play[1];
	play_init(second);
	second->search.id = 2;
	second->type = ui->type;
	second->book = &ui->book;
	search_set_task_number(&second->search, 1);
	if (options.ggs_log_file) {
		session->client.log = std::fopen(options.ggs_log_file, "w");
		// A log file that cannot be opened only warns; the client runs without a log.
		if (session->client.log == nullptr) report_warning("cannot open the log file %s\n", options.ggs_log_file);
	}
	ggs_event_init(&session->client);
	// The first keep-alive therefore comes one interval after connecting.
	session->last_refresh = real_clock();
}

void ggs_loop(UI* ui)
{
	ui->mode = 3;
	GGSSession* s = session.get();
	while (step(s)) {
	}
	// Reached once `step` returns false, whether after `quit` or because the server closed the
	// connection.
	ggs_send(&s->client, "tell .%s Bye bye!\n", s->me.c_str());
	ggs_send(&s->client, "quit\n");
}

void ggs_free(UI* ui)
{
	// Releases both controllers and the book before the connection, then drops the session.
	play_release(&ui->play[0]);
	play_release(&ui->play[1]);
	book_close(&ui->book);
	ggs_event_free(&session->client);
	if (session->client.log) std::fclose(session->client.log);
	session.reset();
}
