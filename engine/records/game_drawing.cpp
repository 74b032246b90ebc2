// Drawings of a game: the starting discs and the numbered moves on a board,
// in Encapsulated PostScript and in SVG.
#include "engine/records/game_io.h"

#include <ctime>
#include <initializer_list>

// localtime_r fills this local tm instead of the shared static one that localtime returns.
static std::tm local_now()
{
	const std::time_t now = std::time(nullptr);
	std::tm tm;
	localtime_r(&now, &tm);
	return tm;
}

// Calls f(square, "black" or "white") for each disc of the starting board.
template <typename F>
static void for_each_initial_disc(const Game* game, F f)
{
	const Board& b = game->initial_board;
	// The board stores discs as side to move and opponent, and player tells which of the two is
	// black.
	const u64 black = game->player == BLACK ? b.player : b.opponent;
	const u64 white = game->player == BLACK ? b.opponent : b.player;
	for (int x = 0; x < 64; ++x)
		if ((black | white) & x_to_bit[x]) f(x, (black & x_to_bit[x]) ? BLACK : WHITE);
}

// Indexed both by colour and by !colour, so colours are taken as 0 and 1.
static const char* const colour_name[2] = {"black", "white"};

// disc_* draw a disc of radius 8.5 at the coordinates on the stack, filled or outlined. move_*
// draw the same disc and centre the number string on it, in white on black discs. board_grid draws
// the frame, the grid and four dots.
static const char* const EPS_PROCEDURES =
    "/disc_black {\n\tnewpath\n\t8.5 0 360 arc\n\tfill\n} def\n\n"
    "/disc_white {\n\tnewpath\n\t0.5 setlinewidth\n\t8.5 0 360 arc\n\tstroke\n} def\n\n"
    "/move_black {\n\tnewpath\n\t2 copy 8.5 0 360 arc\n\tfill\n\t1 setgray\n\tmoveto\n"
    "\tdup stringwidth pop 2 div neg -4.5 rmoveto\n\tshow\n\t0 setgray\n} def\n\n"
    "/move_white {\n\tnewpath\n\t0.5 setlinewidth\n\t2 copy 8.5 0 360 arc\n\tstroke\n\tmoveto\n"
    "\tdup stringwidth pop 2 div neg -4.5 rmoveto\n\tshow\n} def\n\n"
    "/board_grid {\n\t1.5 setlinewidth\n\t27 7 166 166 rectstroke\n\t0.5 setlinewidth\n"
    "\t30 20 190 {10 moveto 0 160 rlineto} for\n\t10 20 170 {30 exch moveto 160 0 rlineto} for\n\tstroke\n"
    "\tnewpath 70 50 2 0 360 arc fill\n\tnewpath 150 50 2 0 360 arc fill\n"
    "\tnewpath 70 130 2 0 360 arc fill\n\tnewpath 150 130 2 0 360 arc fill\n} def\n\n";

void game_write_eps(const Game* game, FILE* f)
{
	const std::tm t = local_now();
	std::fprintf(f, "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%Creator: Vexo-3.0\n");
	std::fprintf(f, "%%%%CreationDate:  %d/%d/%d %d:%d:%d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
	std::fprintf(f, "%%%%BoundingBox: 0 0 200 200\n\n%%%%BeginProlog\n\n%% othello coordinates\n");
	// Each square name maps to its centre: column A is x = 40 and row 1 is y = 160, so C3 is {80
	// 120}.
	for (int column = 0; column < 8; ++column) {
		for (int n = 1; n <= 8; ++n)
			std::fprintf(f, "%s/%c%d {%d %d} def", n > 1 ? " " : "", 'A' + column, n, 40 + 20 * column, 180 - 20 * n);
		std::fputc('\n', f);
	}
	std::fputc('\n', f);
	std::fputs(EPS_PROCEDURES, f);
	std::fputs("/board_coord {\n\t/NewCenturySchoolbook-Roman findfont 15 scalefont setfont\n", f);
	// Column letters run along the top and row numbers down the left.
	for (int i = 0; i < 8; ++i) std::fprintf(f, "\t%d 180 moveto (%c) show\n", 35 + 20 * i, 'a' + i);
	for (int i = 0; i < 8; ++i) std::fprintf(f, "\t14 %d moveto (%d) show\n", 155 - 20 * i, i + 1);
	std::fputs("} def\n\n%%EndProlog\n\ngsave\nboard_coord\nboard_grid\n", f);
	char text[4];
	// Each disc line names the square and then calls the procedure for its colour.
	for_each_initial_disc(game, [&](int x, int colour) { std::fprintf(f, "\t%s disc_%s\n", move_to_string(x, BLACK, text), colour_name[colour]); });
	std::fputs("\t/Utopia-Bold findfont 12 scalefont setfont\n", f);
	int number = 0;
	// Moves are numbered from 1 in the order game_walk reports them, and each is drawn in its
	// mover's colour.
	game_walk(game, [&](const Board&, int colour, int x, bool) {
		std::fprintf(f, "\t(%d) %s move_%s\n", ++number, move_to_string(x, BLACK, text), colour_name[colour]);
	});
	std::fputs("grestore\n", f);
}

static const char* const SVG_TEXT_STYLE = "font-size:22px;text-align:center;text-anchor:middle;font-family:Times New Roman;font-weight:bold";

// Squares are 40 pixels wide with the board at 60..380. Square x has its centre at (80 + 40 *
// column, 80 + 40 * row), so x = 19 is at (200, 160).
void game_write_svg(const Game* game, FILE* f)
{
	std::fputs("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	           "<svg width=\"440\" height=\"440\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n"
	           "\t<desc>Othello Game</desc>\n"
	           "\t<rect x=\"54\" y=\"54\" width=\"332\" height=\"332\" fill=\"white\" stroke=\"black\" stroke-width=\"2\" />\n"
	           "\t<rect x=\"60\" y=\"60\" width=\"320\" height=\"320\" fill=\"green\" stroke=\"black\" />\n",
	           f);
	// Draws seven inner lines each way, at 100, 140, ..., 340.
	for (int v = 100; v <= 340; v += 40) {
		std::fprintf(f, "\t<line x1=\"%d\" y1=\"60\" x2=\"%d\" y2=\"380\" stroke=\"black\" />\n", v, v);
		std::fprintf(f, "\t<line x1=\"60\" y1=\"%d\" x2=\"380\" y2=\"%d\" stroke=\"black\" />\n", v, v);
	}
	// Puts dots at the four inner grid crossings at 140 and 300.
	for (const int y : {140, 300})
		for (const int x : {140, 300}) std::fprintf(f, "\t<circle cx=\"%d\" cy=\"%d\" r=\"4\" fill=\"black\" />\n", x, y);
	for (int i = 0; i < 8; ++i) {
		std::fprintf(f, "\t<text x=\"40\" y=\"%d\" style=\"%s\">%d</text>\n", 85 + 40 * i, SVG_TEXT_STYLE, i + 1);
		std::fprintf(f, "\t<text x=\"%d\" y=\"50\" style=\"%s\">%c</text>\n", 80 + 40 * i, SVG_TEXT_STYLE, 'a' + i);
	}
	for_each_initial_disc(game, [&](int x, int colour) {
		std::fprintf(f, "\t<circle cx=\"%d\" cy=\"%d\"  r=\"17\" fill=\"%s\" stroke=\"%s\" />\n", 80 + 40 * (x % 8), 80 + 40 * (x / 8),
		             colour_name[colour], colour_name[!colour]);
	});
	int number = 0;
	game_walk(game, [&](const Board&, int colour, int x, bool) {
		std::fprintf(f, "\t<circle cx=\"%d\" cy=\"%d\" r=\"17\" fill=\"%s\" stroke=\"%s\" />\n", 80 + 40 * (x % 8), 80 + 40 * (x / 8),
		             colour_name[colour], colour_name[!colour]);
		// The number is written in the colour opposite its disc, shifted 3 right and 7 down from
		// the centre.
		std::fprintf(f, "\t<text x=\"%d\" y=\"%d\" fill=\"%s\" style=\"%s\"> %d </text>\n", 83 + 40 * (x % 8), 87 + 40 * (x / 8),
		             colour_name[!colour], SVG_TEXT_STYLE, ++number);
	});
	std::fputs("</svg>\n", f);
}
