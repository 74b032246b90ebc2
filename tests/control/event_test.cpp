/*
 * Tests the splitting of a command line and the message queue. parse_command lowercases the
 * command, drops an optional leading "set" and a spaced "=", and keeps the rest as the parameter.
 * The queue is a ring that grows when full and gives lines back in order through event_peek.
 * event_wait blocks until another thread adds a line under e.mutex and signals e.cond.
 */
#include "engine/control/event.h"
#include "tests/test_support.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

char* text(const char* s)
{
	// The queue takes heap copies: each peeked line is released here with std::free.
	return strdup(s);
}

TEST(ParseCommand, CommandAndParameter)
{
	const struct {
		const char* line;
		const char* cmd;
		const char* param;
	} cases[] = {
	    {"set level = 20", "level", "20"}, {"level = 20", "level", "20"}, {"level 20", "level", "20"},
	    {"Play F5 d6", "play", "F5 d6"},   {"  go  ", "go", ""},          {"", "", ""},
	    {"SET Width = 12", "width", "12"}, {"width=12", "width=12", ""},    {"hint 3\r\n", "hint", "3"},   {"name = My  Engine", "name", "My  Engine"},
	};
	for (const auto& c : cases) {
		char cmd[64], param[64];
		// A limit of 63 leaves room for the terminator in the 64-byte buffers.
		parse_command(c.line, cmd, param, 63);
		EXPECT_STREQ(cmd, c.cmd) << c.line;
		EXPECT_STREQ(param, c.param) << c.line;
	}
	char cmd[4], param[4];
	// With a limit of 3 the command and the parameter are each cut to three characters.
	parse_command("verylongcommand with a long parameter", cmd, param, 3);
	EXPECT_STREQ(cmd, "ver");
	EXPECT_STREQ(param, "wit");
}

TEST(EventQueue, KeepsOrderAndGrowsWhenFull)
{
	Event e;
	event_init(&e);
	for (const char* s : {"one", "two", "three"}) event_add_message(&e, text(s));
	EXPECT_EQ(e.capacity, 4);
	event_add_message(&e, text("four"));
	EXPECT_EQ(e.capacity, 8) << "a ring of 4 holds 3 lines";
	// Peeking removes the oldest line, so the next peek yields "two".
	char* m = event_peek(&e);
	EXPECT_STREQ(m, "one");
	std::free(m);
	for (const char* s : {"five", "six", "seven", "eight", "nine"}) event_add_message(&e, text(s));
	for (const char* s : {"two", "three", "four", "five", "six", "seven", "eight", "nine"}) {
		m = event_peek(&e);
		ASSERT_NE(m, nullptr);
		EXPECT_STREQ(m, s);
		std::free(m);
	}
	EXPECT_EQ(event_peek(&e), nullptr);
	event_add_message(&e, text("dropped"));
	event_clear(&e);
	EXPECT_EQ(event_peek(&e), nullptr);
	event_free(&e);
}

TEST(EventQueue, WaitTakesLinesFromAnotherThread)
{
	Event e;
	event_init(&e);
	std::thread producer([&] {
		for (int i = 0; i < 1000; ++i) {
			char line[32];
			std::snprintf(line, sizeof line, "set Move = %d", i);
			// Each line is added under the queue's mutex and signalled; "set Move = i" reaches the
			// waiter as command "move" and parameter i.
			std::lock_guard<std::mutex> lock(e.mutex);
			event_add_message(&e, text(line));
			e.cond.notify_one();
		}
	});
	char *cmd = nullptr, *param = nullptr;
	for (int i = 0; i < 1000; ++i) {
		event_wait(&e, &cmd, &param);
		ASSERT_STREQ(cmd, "move");
		ASSERT_EQ(std::atoi(param), i);
	}
	producer.join();
	std::free(cmd);
	std::free(param);
	event_free(&e);
}

} // namespace
