/*
 * Draws the board as a flat picture with Cairo in a 307-unit space and encodes it as PNG.
 * picture_of turns a position into picture squares. draw_picture paints the empty board, then each
 * disc with its label. picture_png draws onto a 307-pixel RGB surface and hands it to surface_png,
 * which collects the PNG stream into bytes.
 */
#include "frontend/gui/board_picture.h"


#include <cmath>
#include <vector>

namespace mivaro {

// Only black and white discs are copied, without labels; any other cell value is left out.
PictureSquares picture_of(const Cells& cells)
{
	PictureSquares squares;
	for (int sq = 0; sq < BOARD_CELLS; ++sq)
		if (cells[sq] == BLACK || cells[sq] == WHITE) squares[sq].piece = cells[sq];
	return squares;
}

static void set_colour(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c)
{
	cr->set_source_rgb(c.get_red(), c.get_green(), c.get_blue());
}

// Square (r, c) is centred at (34c, 34r) with a 36-unit cell, so the
// frames of neighbouring cells overlap into 2-unit grid lines.
void draw_empty_board(const Cairo::RefPtr<Cairo::Context>& cr, const BoardColours& colours)
{
	// colours[0] is the board; the colours are indexed by piece value, so colours[BLACK] and
	// colours[WHITE] give the discs.
	set_colour(cr, colours[0]);
	cr->rectangle(0, 0, PICTURE_SIZE, PICTURE_SIZE);
	cr->fill();
	cr->set_source_rgba(0, 0, 0, 0.8);
	cr->set_line_width(2);
	// The nine lines, from 17 to 289 (17 + 8×34), lie halfway between square centres. Each runs
	// from 16 to 290 so that the 2-unit lines meet at the corners.
	for (int at = 17; at <= 289; at += 34) {
		cr->move_to(at, 16);
		cr->line_to(at, 290);
		cr->move_to(16, at);
		cr->line_to(290, at);
	}
	cr->stroke();
	// The dots sit on grid crossings 85 (17 + 2×34) and 221 (17 + 6×34).
	for (const double x : {85.0, 221.0})
		for (const double y : {85.0, 221.0}) {
			cr->arc(x, y, 3, 0, 2 * M_PI);
			cr->fill();
		}
}

void draw_picture(const Cairo::RefPtr<Cairo::Context>& cr, const BoardColours& colours, const PictureSquares& squares)
{
	draw_empty_board(cr, colours);
	cr->select_font_face("Sans", Cairo::ToyFontFace::Slant::NORMAL, Cairo::ToyFontFace::Weight::BOLD);
	cr->set_font_size(14);
	for (int sq = 0; sq < BOARD_CELLS; ++sq) {
		const PictureSquare& square = squares[sq];
		if (square.piece != BLACK && square.piece != WHITE) continue;
		// Square codes run nine to a row (sq = 9r + c), so the centre is (34c, 34r): square 40
		// gives (136, 136).
		const double x = 34 * (sq % 9), y = 34 * (sq / 9);
		const Gdk::RGBA& colour = colours[static_cast<std::size_t>(square.piece)];
		// A new path: the last label's end must not be joined to the disc.
		cr->begin_new_path();
		cr->arc(x, y, 14, 0, 2 * M_PI);
		set_colour(cr, colour);
		cr->fill_preserve();
		cr->set_source_rgb(0, 0, 0);
		cr->set_line_width(1);
		cr->stroke();
		if (square.label.empty()) continue;
		// A number is light on a dark disc and dark on a light one.
		const double light = 0.3 * colour.get_red() + 0.59 * colour.get_green() + 0.11 * colour.get_blue();
		cr->set_source_rgb(light > 0.5 ? 0 : 1, light > 0.5 ? 0 : 1, light > 0.5 ? 0 : 1);
		Cairo::TextExtents extents;
		cr->get_text_extents(square.label, extents);
		// The label is centred by half its advance, and its baseline is set 5 units below the
		// centre.
		cr->move_to(x - extents.x_advance / 2, y + 5);
		cr->show_text(square.label);
	}
}

Glib::RefPtr<Glib::Bytes> picture_png(const BoardColours& colours, const PictureSquares& squares)
{
	// RGB24 has no alpha; the board's fill covers every pixel of the surface.
	auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, PICTURE_SIZE, PICTURE_SIZE);
	draw_picture(Cairo::Context::create(surface), colours, squares);
	return surface_png(surface);
}

Glib::RefPtr<Glib::Bytes> surface_png(const Cairo::RefPtr<Cairo::ImageSurface>& surface)
{
	// The flush makes all pending drawing reach the surface before it is encoded.
	surface->flush();
	std::vector<unsigned char> png;
	// The callback appends each chunk and always reports success.
	surface->write_to_png_stream([&png](const unsigned char* data, unsigned int length) {
		png.insert(png.end(), data, data + length);
		return CAIRO_STATUS_SUCCESS;
	});
	return Glib::Bytes::create(png.data(), png.size());
}

} // namespace mivaro
