/*
 * Serves HTTP/1.1 on loopback from one background thread, one connection at a time, closing each
 * after its reply. Tests register replies per path with set and read the raw request headers back
 * with requests; both share replies_ and requests_ with the thread under lock_. Every wait polls
 * at POLL_MS, so the destructor's stopping_ flag ends the thread within about one poll interval.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Every wait polls this often for the end of the test.
static constexpr int POLL_MS = 20;

HttpServer::HttpServer()
{
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0) return;
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof address;
	// Port 0 lets the system pick a free port, which getsockname reads back; on failure no thread
	// starts and listening() is false.
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
	    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
		close(fd);
		return;
	}
	listener_ = fd;
	port_ = ntohs(address.sin_port);
	thread_ = std::thread(&HttpServer::serve, this);
}

HttpServer::~HttpServer()
{
	// The thread is joined before the listener is closed because serve polls and accepts on
	// listener_.
	stopping_ = true;
	if (thread_.joinable()) thread_.join();
	if (listener_ >= 0) close(listener_);
}

std::string HttpServer::url(const std::string& path) const
{
	return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::set(const std::string& path, Reply reply)
{
	std::lock_guard<std::mutex> hold(lock_);
	replies_[path] = std::move(reply);
}

std::vector<std::string> HttpServer::requests() const
{
	std::lock_guard<std::mutex> hold(lock_);
	return requests_;
}

void HttpServer::serve()
{
	while (!stopping_) {
		pollfd wait{listener_, POLLIN, 0};
		if (poll(&wait, 1, POLL_MS) <= 0) continue;
		const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0) continue;
		answer(client);
		close(client);
	}
}

static void send_all(int fd, const std::string& text)
{
	for (std::size_t done = 0; done < text.size();) {
		const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
		if (n <= 0) return;
		done += static_cast<std::size_t>(n);
	}
}

static const char* reason(int status)
{
	switch (status) {
	case 200: return "OK";
	case 304: return "Not Modified";
	case 404: return "Not Found";
	default: return "Status";
	}
}

void HttpServer::answer(int client)
{
	std::string request;
	// Only the headers are read, up to the blank line; a request body is not read.
	while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
		pollfd wait{client, POLLIN, 0};
		if (poll(&wait, 1, POLL_MS) <= 0) continue;
		char buffer[1024];
		const ssize_t n = recv(client, buffer, sizeof buffer, 0);
		if (n <= 0) return;
		request.append(buffer, static_cast<std::size_t>(n));
	}
	// The path is the text between the first two spaces: "GET /a.bin HTTP/1.1" gives "/a.bin".
	const std::size_t path_start = request.find(' ') + 1;
	const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
	Reply reply;
	{
		std::lock_guard<std::mutex> hold(lock_);
		requests_.push_back(request);
		const auto found = replies_.find(path);
		// A path that was never set gets a 404 with an empty body.
		reply = found != replies_.end() ? found->second : Reply{404, "", "", false};
	}
	std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
	// Content-Length always gives the full body size, so a stalled reply leaves the client short:
	// a 10-byte body sends 5.
	head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
	if (!reply.last_modified.empty()) head += "Last-Modified: " + reply.last_modified + "\r\n";
	send_all(client, head + "\r\n");
	if (!reply.stall) {
		send_all(client, reply.body);
		return;
	}
	send_all(client, reply.body.substr(0, reply.body.size() / 2));
	// Stalled: hold the connection until the client closes it.
	for (char byte; !stopping_;) {
		pollfd wait{client, POLLIN, 0};
		// Bytes the client sends are read and dropped; only the client's close or the server's
		// stop ends the wait.
		if (poll(&wait, 1, POLL_MS) > 0 && recv(client, &byte, 1, 0) <= 0) return;
	}
}
