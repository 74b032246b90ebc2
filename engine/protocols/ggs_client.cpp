/*
 * Holds the TCP link to the GGS server. `connect_to` resolves IPv4 addresses and tries each one
 * with a non-blocking connect whose wait is bounded. `ggs_event_init` then starts a receiver
 * thread that appends bytes to the assembler under the client's mutex. The main thread uses
 * `ggs_client_take` under the same mutex to pull out complete messages. Sending echoes each line
 * to the console and the log before writing it to the socket; `ggs_event_free` stops the thread
 * and closes the socket.
 */
#include "engine/protocols/ggs_client.h"

#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An unreachable host must end the client, not hang it.
constexpr int CONNECT_TIMEOUT_MS = 5000;
// The size of each `recv` read; lines can span reads because the assembler joins them.
constexpr size_t RECEIVE_SIZE = 16384;

void log_line(GGSClient* client, const char* arrow, const std::string& text)
{
	// Each line is written with a "GGS" prefix, a time stamp and a direction arrow; a newline is
	// added if the text lacks one, and the file is flushed every time.
	if (client->log == nullptr) return;
	std::fputs("GGS", client->log);
	log_time_stamp(client->log);
	std::fprintf(client->log, "%s%s", arrow, text.c_str());
	if (text.empty() || text.back() != '\n') std::fputc('\n', client->log);
	std::fflush(client->log);
}

// A non-blocking connect, so that the wait is ours to bound.
bool connect_within(int s, const addrinfo* a)
{
	// The original flags are kept so that blocking mode can be restored once the connection is
	// made.
	const int flags = fcntl(s, F_GETFL);
	if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return false;
	if (connect(s, a->ai_addr, a->ai_addrlen) != 0) {
		// EINPROGRESS means the connection is still pending; poll waits for it to become writable,
		// and SO_ERROR then gives the outcome. A timeout makes poll return 0, which fails.
		if (errno != EINPROGRESS) return false;
		pollfd p = {s, POLLOUT, 0};
		int error = 0;
		socklen_t size = sizeof error;
		if (poll(&p, 1, CONNECT_TIMEOUT_MS) != 1 || getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
			return false;
	}
	// Restores blocking mode, so later `recv` and `send` calls wait as usual.
	return fcntl(s, F_SETFL, flags) == 0;
}

int connect_to(const char* host, const char* port)
{
	addrinfo hints{};
	// Only IPv4 addresses are asked for.
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* list = nullptr;
	if (getaddrinfo(host, port, &hints, &list) != 0) return -1;
	int s = -1;
	// The first address that connects within the timeout is kept; each failed socket is closed
	// before the next is tried.
	for (const addrinfo* a = list; a && s < 0; a = a->ai_next) {
		s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
		if (s >= 0 && !connect_within(s, a)) {
			close(s);
			s = -1;
		}
	}
	freeaddrinfo(list);
	return s;
}

void receive(GGSClient* client)
{
	std::vector<char> buffer(RECEIVE_SIZE);
	// Runs on the receiver thread until the peer closes, a read fails, or `ggs_event_free` clears
	// the flag.
	while (client->loop) {
		const ssize_t n = recv(client->socket, buffer.data(), buffer.size(), 0);
		if (n <= 0) break;
		// The lock is held only while appending, so the main thread can take messages between
		// reads.
		std::lock_guard<std::mutex> hold(client->lock);
		if (!client->assembler.append(buffer.data(), static_cast<size_t>(n)))
			log_line(client, " <== ", "[line over " + std::to_string(GGS_LINE_MAX) + " bytes dropped]");
	}
	// Clearing the flag is how `step` learns that the server has gone.
	client->loop = false;
}

void send_text(GGSClient* client, const std::string& text, const std::string& shown)
{
	// `shown` differs from `text` only for secrets, so the password never reaches the log or the
	// console.
	log_line(client, " ==> ", shown);
	std::printf("GGS< %s", shown.c_str());
	if (shown.empty() || shown.back() != '\n') std::putchar('\n');
	std::fflush(stdout);
	for (size_t done = 0; client->socket >= 0 && done < text.size();) {
		// `send` may accept part of the text, so the loop continues from where it stopped;
		// MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
		const ssize_t n = send(client->socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
		// On an error the rest of the line is dropped silently.
		if (n <= 0) return;
		done += static_cast<size_t>(n);
	}
}

} // namespace

void ui_login()
{
	if (options.ggs_host == nullptr) FATAL_ERROR("ggs", "Unknown GGS host\n");
	if (options.ggs_port == nullptr) FATAL_ERROR("ggs", "Unknown GGS port\n");
	if (options.ggs_login == nullptr) FATAL_ERROR("ggs", "Unknown GGS login\n");
	if (options.ggs_password == nullptr) FATAL_ERROR("ggs", "Unknown GGS password\n");
	if (std::strlen(options.ggs_login) > 8) FATAL_ERROR("ggs", "Bad GGS login %s (too much characters)\n", options.ggs_login);
}

void ggs_event_init(GGSClient* client)
{
	std::printf("Connecting to GGS...\n");
	std::fflush(stdout);
	client->socket = connect_to(options.ggs_host, options.ggs_port);
	if (client->socket < 0) FATAL_ERROR("ggs", "Could not connect to %s %s\n", options.ggs_host, options.ggs_port);
	// Set before the thread starts so that `receive` does not exit on its first check.
	client->loop = true;
	client->receiver = std::thread(receive, client);
}

void ggs_event_free(GGSClient* client)
{
	client->loop = false;
	// Shutting the socket down wakes a `recv` blocked in the receiver, so the join below returns.
	if (client->socket >= 0) shutdown(client->socket, SHUT_RDWR);
	if (client->receiver.joinable()) client->receiver.join();
	if (client->socket >= 0) close(client->socket);
	client->socket = -1;
}

bool ggs_client_take(GGSClient* client, std::vector<std::string>* message)
{
	std::lock_guard<std::mutex> hold(client->lock);
	if (!client->assembler.take(message)) return false;
	for (const std::string& line : *message) log_line(client, " <== ", line);
	return true;
}

void ggs_send(GGSClient* client, const char* format, ...)
{
	va_list args, copy;
	va_start(args, format);
	va_copy(copy, args);
	// The first `vsnprintf` only measures the length; the copied list is needed because the first
	// pass consumes `args`.
	const int n = std::vsnprintf(nullptr, 0, format, args);
	std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
	// The size passed includes the terminator that `vsnprintf` writes; a formatting error leaves
	// the text empty.
	if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, copy);
	va_end(copy);
	va_end(args);
	send_text(client, text, text);
}

void ggs_send_secret(GGSClient* client, const std::string& text)
{
	// The newline is added here because the caller passes the bare secret.
	send_text(client, text + "\n", "********\n");
}
