/*
 * Draws a 16-pixel cursor image with cairo and turns it into a cursor whose hot spot is the
 * image's centre. An empty tool gets a board-coloured square and a piece gets a disc in its
 * colour, both outlined in grey. The image reaches GDK as a texture built from PNG bytes.
 */
#include "frontend/gui/cursors.h"

#include "frontend/gui/board_picture.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/texture.h>

#include <cmath>

namespace mivaro {

static constexpr int CURSOR_SIZE = 16;

Glib::RefPtr<Gdk::Cursor> piece_cursor(const BoardColours& colours, PieceType piece)
{
	auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, CURSOR_SIZE, CURSOR_SIZE);
	auto cr = Cairo::Context::create(surface);
	const double middle = CURSOR_SIZE / 2.0;
	if (piece == EMPTY) {
		const Gdk::RGBA& board = colours[0];
		cr->set_source_rgb(board.get_red(), board.get_green(), board.get_blue());
		cr->rectangle(2, 2, CURSOR_SIZE - 4, CURSOR_SIZE - 4);
	} else {
		const Gdk::RGBA& disc = colours[static_cast<std::size_t>(piece)];
		cr->set_source_rgb(disc.get_red(), disc.get_green(), disc.get_blue());
		cr->arc(middle, middle, middle - 2, 0, 2 * M_PI);
	}
	// fill_preserve keeps the square or circle path, so the grey stroke below outlines the same
	// shape it filled.
	cr->fill_preserve();
	cr->set_source_rgb(0.5, 0.5, 0.5);
	cr->set_line_width(1);
	cr->stroke();
	const auto texture = Gdk::Texture::create_from_bytes(surface_png(surface));
	return Gdk::Cursor::create(texture, CURSOR_SIZE / 2, CURSOR_SIZE / 2);
}

} // namespace mivaro
