// The one options record of the process, written at start-up and by the
// protocols' option commands, read everywhere else.
#pragma once

#include <cstdio>

enum PlayType { PLAY_FIXED_DEPTH = 0, PLAY_TIME_PER_GAME = 1, PLAY_TIME_PER_MOVE = 2 };
enum SortDepthIncrement { SORT_PV = 0, SORT_CUT = 1, SORT_ALL = 2 };

struct Options {
	int verbose;
	bool info;
	bool debug_cassio;
	bool transgress_cassio;
	bool cpu;
	bool echo;
	int noise;
	int width;
	int hash_table_size;
	int n_tasks;
	int level;
	int depth;
	int selectivity;
	long long time; // milliseconds
	int play_type;
	int alpha;
	int beta;
	bool all_best;
	double speed;
	double nps; // nodes per millisecond
	bool ponder;
	int mode;
	int inc_sort_depth[3];
	double probcut_d;
	bool pv_debug;
	bool pv_check;
	bool pv_guess;
	char* eval_file;
	char* book_file;
	bool book_usage;
	int book_randomness;
	char* game_file;
	char* search_log_file;
	char* ui_log_file;
	char* ggs_log_file;
	char* ggs_host;
	char* ggs_port;
	char* ggs_login;
	char* ggs_password;
	bool ggs_open;
	char* ggs_admins; // logins whose tells the GGS client runs as commands
	char* name;
	bool auto_start;
	bool auto_store;
	bool auto_swap;
	bool auto_quit;
	int repeat;
};

extern Options options;

inline constexpr long long OPTIONS_TIME_MAX = 31557600000000LL; // a thousand years: no limit
inline constexpr const char* VEXO_VERSION = "4.4.6";
inline constexpr const char* VEXO_NAME = "Vexo 4.4.6";

int options_parse(const char* name, const char* value);
void options_read_file(const char* path);
void options_check_bounds();
// The value brought into [lower, upper], with the out-of-range warning.
long long options_clamp(long long value, long long lower, long long upper, const char* name);
void options_print(FILE* stream);
void options_release();
int options_processors_online();

[[noreturn]] void usage();
void version();
