#include "engine/protocols/cassio.h"

#include "engine/control/options.h"
#include "engine/control/report.h"
#include "engine/control/ui.h"
#include "engine/control/util.h"
#include "engine/records/problem.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

FILE* cassio_log;
// Replies come from the main loop, the input thread and the observer: one
// lock keeps their lines whole, on standard output and in the log.
std::mutex cassio_lock;

// A reply is a line of its own, quoted in the log; a diagnostic brings its
// own newline and is logged as printed.
void write_line(bool reply, const char* format, va_list args)
{
	va_list copy;
	va_copy(copy, args);
	std::lock_guard<std::mutex> hold(cassio_lock);
	if (!reply) std::fputs("DEBUG: ", stdout);
	std::vprintf(format, args);
	if (reply) std::fputc('\n', stdout);
	std::fflush(stdout);
	if (cassio_log) {
		log_time_stamp(cassio_log);
		std::fputs(reply ? "sent> \"" : "DEBUG: ", cassio_log);
		std::vfprintf(cassio_log, format, copy);
		if (reply) std::fputs("\"\n", cassio_log);
		std::fflush(cassio_log);
	}
	va_end(copy);
}

void log_received(const char* line)
{
	std::lock_guard<std::mutex> hold(cassio_lock);
	if (cassio_log == nullptr) return;
	log_time_stamp(cassio_log);
	std::fprintf(cassio_log, "received< \"%s\"\n", line);
	std::fflush(cassio_log);
}

void queue_request(Event* event, const char* request)
{
	std::lock_guard<std::mutex> hold(event->mutex);
	event_add_message(event, string_duplicate(request));
	event->cond.notify_one();
}

// "stop" and "quit" act on the search at once, from the input thread:
// the main loop is busy with the very search they aim at.
void stop_search(CassioEngine* engine)
{
	engine->search->stop_pending = true;
	search_request_stop(engine->search.get(), STOP_USER);
}

// The requests the input thread answers or acts on itself; false for a
// request only the main loop serves.
bool answer_at_once(CassioEngine* engine, const char* command, const char* request)
{
	Search* search = engine->search.get();
	if (std::strcmp(command, "stop") == 0) {
		event_clear(&engine->event);
		if (engine->searching) stop_search(engine);
		else cassio_send("ready.");
		return true;
	}
	if (std::strcmp(command, "get-search-infos") == 0) {
		if (engine->searching)
			cassio_send("node %llu, time %.3f", search_count_nodes(search), static_cast<double>(search_elapsed(search)) / 1000.0);
		else cassio_send("ready.");
		return true;
	}
	if (std::strcmp(command, "quit") == 0) {
		if (engine->searching) stop_search(engine);
		event_clear(&engine->event);
		engine->event.loop = false;
		queue_request(&engine->event, request);
		return true;
	}
	return false;
}

void read_line(CassioEngine* engine, const char* line)
{
	log_received(line);
	const char* s = parse_skip_spaces(line);
	const char* word_end = s;
	while (*word_end && !std::isspace(static_cast<unsigned char>(*word_end))) ++word_end;
	static const char protocol[] = "ENGINE-PROTOCOL";
	if (word_end == s) {
		cassio_send(engine->searching ? "ok." : "ready.");
		return;
	}
	if (static_cast<size_t>(word_end - s) != sizeof protocol - 1 || std::strncmp(s, protocol, sizeof protocol - 1) != 0) {
		cassio_send("ERROR: Unknown protocol \"%s\"", line);
		return;
	}
	const char* request = parse_skip_spaces(word_end);
	std::string command;
	for (const char* c = request; *c && !std::isspace(static_cast<unsigned char>(*c)); ++c)
		command += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
	if (!answer_at_once(engine, command.c_str(), request)) queue_request(&engine->event, request);
}

// The error texts of the two search requests, as Cassio knows them.
struct SearchTexts {
	const char* position;
	const char* alpha;
	const char* beta;
	const char* depth; // null: the depth is the number of empty squares
	const char* precision;
	bool decimal_window;
};

const SearchTexts midgame_texts = {"ERROR: midgame-search cannot parse position.", "ERROR: midgame-search cannot parse alpha.",
                                   "ERROR: midgame_search cannot parse beta.",     "ERROR: midgame_search cannot parse depth.",
                                   "ERROR: midgame_search cannot parse precision.", true};
const SearchTexts endgame_texts = {"ERROR: endgame_search cannot parse position.", "ERROR: endgame_search cannot parse alpha.",
                                   "ERROR: endgame_search cannot parse beta.",     nullptr,
                                   "ERROR: endgame_search cannot parse precision.", false};

bool read_bound(const char** s, int* bound, bool decimal, bool upper)
{
	return decimal ? cassio_read_bound(s, bound, upper) : cassio_read_int(s, bound);
}

// Reads a search request and serves it; a request that cannot be read ends
// with "ready." as a served one does.
void search_request(CassioEngine* engine, const char* param, const SearchTexts& texts)
{
	Board board;
	int player;
	int alpha = -SCORE_INF, beta = SCORE_INF, depth = 60, precision = 100;
	const char* s = board_parse_text(param, &board, &player);
	const char* failure = nullptr;
	if (s == nullptr) failure = texts.position;
	else if (!read_bound(&s, &alpha, texts.decimal_window, false)) failure = texts.alpha;
	else if (!read_bound(&s, &beta, texts.decimal_window, true)) failure = texts.beta;
	else if (texts.depth && !cassio_read_int(&s, &depth)) failure = texts.depth;
	if (failure) {
		cassio_send("%s", failure);
		cassio_send("ready.");
		return;
	}
	if (texts.depth == nullptr) depth = board_count_empties(&board);
	if (!cassio_read_int(&s, &precision)) {
		cassio_send("%s", texts.precision);
		precision = 100;
	}
	cassio_search(engine, &board, player, alpha, beta, depth, precision);
}

using Handler = bool (*)(CassioEngine* engine, const char* param);

bool init(CassioEngine*, const char*)
{
	cassio_send("ready.");
	return true;
}

bool get_version(CassioEngine*, const char*)
{
	cassio_send("version: Vexo %s", VEXO_VERSION);
	cassio_send("ready.");
	return true;
}

bool new_position(CassioEngine* engine, const char*)
{
	engine->positions.clear();
	cassio_send("ready.");
	return true;
}

bool feed_hash(CassioEngine* engine, const char* param)
{
	cassio_feed_hash(engine, param);
	return true;
}

bool empty_hash(CassioEngine* engine, const char*)
{
	cassio_debug("clear the hash-table.\n");
	engine->positions.clear();
	search_wipe_tables(engine->search.get());
	return true;
}

bool midgame_search(CassioEngine* engine, const char* param)
{
	search_request(engine, param, midgame_texts);
	return true;
}

bool endgame_search(CassioEngine* engine, const char* param)
{
	search_request(engine, param, endgame_texts);
	return true;
}

bool quit(CassioEngine*, const char*)
{
	return false;
}

const struct {
	const char* name;
	Handler run;
} requests[] = {
    {"init", init},
    {"get-version", get_version},
    {"new-position", new_position},
    {"feed-hash", feed_hash},
    {"empty-hash", empty_hash},
    {"midgame-search", midgame_search},
    {"endgame-search", endgame_search},
    {"quit", quit},
    {"eof", quit},
};

} // namespace

void SearchRelease::operator()(Search* search) const
{
	search_release(search);
	delete search;
}

void cassio_send(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	write_line(true, format, args);
	va_end(args);
}

void cassio_debug(const char* format, ...)
{
	if (!options.debug_cassio) return;
	va_list args;
	va_start(args, format);
	write_line(false, format, args);
	va_end(args);
}

bool cassio_read_int(const char** s, int* value)
{
	const char* p = parse_skip_spaces(*s);
	if (*p == '\0') return true;
	const char* end = parse_int(p, value);
	if (end == p) return false;
	*s = end;
	return true;
}

bool cassio_read_bound(const char** s, int* bound, bool upper)
{
	const char* p = parse_skip_spaces(*s);
	if (*p == '\0') return true;
	double x = 0.0;
	const char* end = parse_real(p, &x);
	if (end == p) return false;
	// Far beyond any score, so that rounding cannot overflow; the window
	// is clamped, with its warnings, afterwards.
	x = std::fmax(-1000.0, std::fmin(1000.0, x));
	*bound = static_cast<int>(upper ? std::ceil(x) : std::floor(x));
	*s = end;
	return true;
}

int cassio_selectivity(int precision, int depth, int n_empties)
{
	// Cassio's midgame depths are meant with its own pruning: followed, they
	// ask for the quickest selectivity.
	if ((!options.transgress_cassio && depth < n_empties) || precision < 74) return 0;
	return precision < 88 ? 1 : precision < 96 ? 2 : precision < 99 ? 3 : precision == 99 ? 4 : 5;
}

void cassio_read_input(CassioEngine* engine)
{
	while (engine->event.loop && !std::feof(stdin) && !std::ferror(stdin)) {
		char* line = string_read_line(stdin);
		if (line == nullptr) {
			if (std::ferror(stdin)) FATAL_ERROR("cassio", "stdin is broken\n");
			line = string_duplicate("ENGINE-PROTOCOL eof");
			engine->event.loop = false;
		}
		read_line(engine, line);
		std::free(line);
	}
	cassio_debug("Quit input loop\n");
}

bool cassio_request(CassioEngine* engine, const char* cmd, const char* param)
{
	for (const auto& r : requests)
		if (std::strcmp(cmd, r.name) == 0) return r.run(engine, param);
	cassio_send("ERROR: unknown command %s", cmd);
	return true;
}

std::unique_ptr<CassioEngine> cassio_engine_create()
{
	std::unique_ptr<CassioEngine> engine(new (std::nothrow) CassioEngine);
	if (engine == nullptr) {
		cassio_send("ERROR: Cannot allocate a new engine.");
		return nullptr;
	}
	engine->search.reset(new (std::nothrow) Search{});
	if (engine->search == nullptr) {
		cassio_send("ERROR: Cannot allocate a new search engine.");
		return nullptr;
	}
	search_init(engine->search.get());
	engine->search->observer = cassio_observer;
	// Cassio shows every finished iteration.
	engine->search->options.verbosity = 2;
	engine->positions.reserve(CASSIO_POSITIONS);
	return engine;
}

int cassio_engine_loop()
{
	if (options.ui_log_file) {
		cassio_log = std::fopen(options.ui_log_file, "w");
		if (cassio_log == nullptr) report_warning("cannot open the log file %s\n", options.ui_log_file);
	}
	std::unique_ptr<CassioEngine> engine = cassio_engine_create();
	if (engine == nullptr) {
		cassio_send("bye bye!");
		return EXIT_FAILURE;
	}
	// Joined at the end: the loop leaves only on "quit" or at the end of
	// the input, and the reader stops after either.
	std::thread input(cassio_read_input, engine.get());
	char* cmd = nullptr;
	char* param = nullptr;
	do event_wait(&engine->event, &cmd, &param);
	while (cassio_request(engine.get(), cmd, param));
	std::free(cmd);
	std::free(param);
	input.join();
	engine->search.reset();
	{
		std::lock_guard<std::mutex> hold(cassio_lock);
		if (cassio_log) std::fclose(cassio_log);
		cassio_log = nullptr;
	}
	engine.reset();
	cassio_send("bye bye.");
	return EXIT_SUCCESS;
}
