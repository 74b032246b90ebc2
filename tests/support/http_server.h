// A web server for the download tests: it listens on 127.0.0.1 at a port
// of the system's choosing and answers each request from a thread of the
// test process with the reply set up for its path, and keeps the request
// headers for the test to check.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpServer {
public:
	struct Reply {
		int status = 200;
		std::string body;
		std::string last_modified; // the header's value; none when empty
		// Sends the headers and half of the body, then nothing more until
		// the client gives up or the server ends.
		bool stall = false;
	};

	HttpServer();
	~HttpServer();
	HttpServer(const HttpServer&) = delete;
	HttpServer& operator=(const HttpServer&) = delete;

	// False when no port could be opened; the test then skips.
	bool listening() const { return listener_ >= 0; }
	std::string url(const std::string& path) const;
	void set(const std::string& path, Reply reply);
	// The header lines of every request so far, one string per request.
	std::vector<std::string> requests() const;

private:
	void serve();
	void answer(int client);

	int listener_ = -1;
	int port_ = 0;
	std::atomic<bool> stopping_{false};
	mutable std::mutex lock_;
	std::map<std::string, Reply> replies_;
	std::vector<std::string> requests_;
	std::thread thread_;
};
