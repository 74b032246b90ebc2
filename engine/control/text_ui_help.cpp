// The help texts of the text protocol, by topic.
#include "engine/control/text_ui.h"

#include <cstdio>
#include <cstring>

// Topics in print order, used by text_ui_help. Every text but the first begins with a newline, so
// the sections come out separated when all are printed one after another.
static const struct {
	// The exact word that selects this entry. It is compared whole and case-sensitively with
	// strcmp, so an abbreviation or a capitalised topic selects nothing. The five topics differ,
	// so a named topic matches at most one entry.
	const char* topic;
	// Written as is with fputs, with no format processing, so a '%' in it prints literally. Each
	// line carries its own newline, and a description too long for one line goes on an indented
	// next line.
	const char* text;
} help_texts[] = {
    {"options",
	     "Options:\n"
	     "Options must be entered in the form '[set] <option> [=] <value>', with [set] and\n"
	     "[=] being optional.\n"
	     "  verbose [n]          set Vexo verbosity (default 1).\n"
	     "  noise [n]            start displaying Vexo search result from this depth\n"
	     "  (default 5).\n"
	     "  witdh [n]            display vexo search results using <width> characters\n"
	     "  (default 80).\n"
	     "  hash-table-size [n]  set hashtable size (default 18 bits).\n"
	     "  n-tasks [n]          control the number of parallel threads used in searching\n"
	     "  (default 1).\n"
	     "  l|level [n]          search using limited depth (default 21).\n"
	     "  t|game-time <time>   search using limited time per game.\n"
	     "  move-time <time>     search using limited time per move.\n"
	     "  ponder [on/off]      set pondering on/off.\n"
	     "  book-file [file]     use [file] as default book file (default data/book.dat).\n"
	     "  book-usage [on/off]  use or do not use the opening book.\n"
	     "  book-randomness [n]  play various but worse moves from the opening book.\n"
	     "  auto-start [on/off]  automatically start a new game.\n"
	     "  auto-swap [on/off]   automatically swap players between each game.\n"
	     "  auto-store [on/off]  automatically store each game into the opening book.\n"},
    {"commands",
	     "\n"
	     "Commands:\n"
	     "Commands must be entered in the form '<command> <parameters>'.\n"
	     "  i|nit               start a new game from standard initial position.\n"
	     "  n|ew                start a new game from a personalized position.\n"
	     "  setboard <board>    set a personalized position to start from.\n"
	     "  o|open|load [file]  load a played game.\n"
	     "  s|save [file]       save a played game.\n"
	     "  q|quit|exit         quit from vexo.\n"
	     "  u|undo              undo the last played move.\n"
	     "  r|redo              redo the last played move.\n"
	     "  play <moves>        play a sequence of moves.\n"
	     "  force <moves>       force to play an opening.\n"
	     "  opening             name the opening of the game (English).\n"
	     "  ouverture           name the opening of the game (French).\n"
	     "  go                  ask vexo to play.\n"
	     "  stop                stop vexo search.\n"
	     "  hint [n]            ask vexo to search the first bestmoves.\n"
	     "  m|mode [n]          ask vexo to automatically play (default = 3).\n"
	     "  a|analyze [n]       retro-analyze the game.\n"
	     "  ?|help              show this message.\n"
	     "  v|version           display the version number.\n"},
    {"book",
	     "\n"
	     "Book Commands:\n"
	     "Book Commands must be entered in the form 'b|book <command> <parameters>'.\n"
	     "  new <n1> <n2>       create a new empty book with level <n1> and depth <n2>.\n"
	     "  load [file]         load an opening book from a binary opening file.\n"
	     "  merge [file]        merge an opening book with the current opening book.\n"
	     "  save [file]         save an opening book to a binary opening file.\n"
	     "  import [file]       load an opening book from a portable text file.\n"
	     "  export [file]       save an opening book to a portable text file.\n"
	     "  on                  use the opening book.\n"
	     "  off                 do not use the opening book.\n"
	     "  show                display details about the current position.\n"
	     "  info                display book general information.\n"
	     "  a|analyze [n]       retro-analyze the game using the opening book.\n"
	     "  randomness [n]      play more various but worse move from the opening book.\n"
	     "  depth [n]           change book depth (up to which to add positions).\n"
	     "  deepen [n]          change book level & reevalute the whole book (very slow!).\n"
	     "  fix                 fix the opening book: add missing links and negamax the\n"
	     "  whole book tree.\n"
	     "  store               add the last played game to the opening book.\n"
	     "  deviate <n1> <n2>   add positions by deviating with a relative error <n1> and\n"
	     "  an absolute error <n2>.\n"
	     "  enhance <n1> <n2>   add positions by improving score accuracy with a midgame\n"
	     "  error <n1> and an endcut error <n2>.\n"
	     "  fill [n]            add positions between existing positions.\n"
	     "  prune               remove unreachable positions.\n"
	     "  subtree             only keep positions from the current position.\n"
	     "  add [file]          add positions from a game base file (txt, ggf, sgf or\n"
	     "  wthor format).\n"},
    {"base",
	     "\n"
	     "Game DataBase :\n"
	     "  convert [file_in] [file_out]     convert between different format.\n"
	     "  unique [file_in] [file_out]      remove doublons in the base.\n"
	     "  check [file_in] [n]              check error in the last <n> moves.\n"
	     "  correct [file_in] [n]            correct error in the last <n> moves.\n"
	     "  complete [file_in]               complete a database by playing the last\n"
	     "  missing moves.\n"
	     "  problem [file_in] [n] [file_out] build a set of <n> problems from a game\n"
	     "  database.\n"},
    {"test",
	     "\n"
	     "Tests:\n"
	     "  bench               test vexo speed.\n"
	     "  microbench          test CPU cycle speed of some major functions.\n"
	     "  obftest [file]      Test from an obf file.\n"
	     "  script-to-obf [file]Convert a script to an obf file.\n"
	     "  wtest [file]        check the theoric scores of a wthor base file.\n"
	     "  count games [d]     compute the number of moves from the current position up\n"
	     "  to depth [d].\n"
	     "  perft [d]           same as above, but without hash table.\n"
	     "  estimate [d] [n]    estimate the number of moves from the current position up\n"
	     "  to depth [d].\n"
	     "  count positions [d] compute the number of positions from the current position\n"
	     "  up to depth [d].\n"
	     "  count shapes [d]    compute the number of shapes from the current position up\n"
	     "  to depth [d].\n"},
};

// An empty topic prints every section in table order. A known topic prints only its own section,
// so "book" prints just the book commands. An unknown topic prints nothing and reports no error.
// topic is dereferenced at once, so it must not be null. The text goes straight to stdout, not
// through ui_printf, so help prints whether or not ui_printf is enabled.
void text_ui_help(const char* topic)
{
	// A single pass over the table. For a named topic, the empty-topic test fails and only the
	// strcmp match prints.
	for (const auto& h : help_texts)
		if (*topic == '\0' || std::strcmp(topic, h.topic) == 0) std::fputs(h.text, stdout);
}
