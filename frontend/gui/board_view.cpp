#include "frontend/gui/board_view.h"

#include "frontend/book/book_text.h"
#include "frontend/gui/board_picture.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/native.h>

#include <algorithm>
#include <cmath>

namespace mivaro {

// The board is drawn in units of a 307-unit square and scaled to the
// widget: square (r, c) is centred at (34c, 34r), its cell is 36 units wide
// so that neighbouring frames overlap into 2-unit grid lines, a disc is
// 28 units across.
static constexpr double BOARD_UNITS = PICTURE_SIZE;
static constexpr double PITCH = 34;
static constexpr double DISC = 28;
static constexpr int FRAMES = 14;
// One frame per sixtieth of a second: the turn takes a quarter second.
static constexpr unsigned FRAME_MS = 17;

BoardView::BoardView()
{
	colours_[0].set_rgba(0.10, 0.45, 0.25);
	colours_[1].set_rgba(0.05, 0.05, 0.05);
	colours_[2].set_rgba(0.95, 0.95, 0.95);
	from_.fill(EMPTY);
	target_.fill(EMPTY);
	set_content_width(static_cast<int>(BOARD_UNITS) + 2);
	set_content_height(static_cast<int>(BOARD_UNITS) + 2);
	set_hexpand(true);
	set_vexpand(true);
	set_draw_func(sigc::mem_fun(*this, &BoardView::draw));
	auto click = Gtk::GestureClick::create();
	click->signal_pressed().connect([this, click](int presses, double x, double y) {
		const int sq = square_at(x, y);
		if (sq < 0) {
			// The frame moves the window, as a title bar does.
			GtkNative* native = gtk_widget_get_native(GTK_WIDGET(gobj()));
			GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
			if (surface != nullptr && GDK_IS_TOPLEVEL(surface)) {
				double sx = x, sy = y;
				gtk_widget_translate_coordinates(GTK_WIDGET(gobj()), GTK_WIDGET(native), x, y, &sx, &sy);
				gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), click->get_current_event_device()->gobj(),
				                        static_cast<int>(click->get_current_button()), sx, sy, click->get_current_event_time());
			}
		}
		square_clicked_.emit(sq, presses >= 2);
	});
	add_controller(click);
	auto drag = Gtk::GestureDrag::create();
	drag->signal_drag_update().connect([this, drag](double dx, double dy) {
		double x = 0, y = 0;
		if (drag->get_start_point(x, y)) {
			const int sq = square_at(x + dx, y + dy);
			if (sq > 0) square_dragged_.emit(sq);
		}
	});
	add_controller(drag);
}

void BoardView::set_colours(const BoardColours& colours)
{
	colours_ = colours;
	queue_draw();
}

bool BoardView::show(const Cells& cells, bool animate)
{
	// A new position ends a turn still running: it starts from what the
	// last one was turning to.
	bool turning = false;
	for (int sq = 0; sq < BOARD_CELLS; ++sq) {
		const bool flips = (target_[sq] == BLACK || target_[sq] == WHITE) && (cells[sq] ^ target_[sq]) == 3;
		turning = turning || flips;
	}
	from_ = target_;
	target_ = cells;
	if (animate && turning) {
		if (frame_ == 0) Glib::signal_timeout().connect(sigc::mem_fun(*this, &BoardView::next_frame), FRAME_MS);
		frame_ = 1;
	} else {
		frame_ = 0;
		from_ = target_;
	}
	queue_draw();
	return frame_ > 0;
}

bool BoardView::next_frame()
{
	if (frame_ == 0) return false;
	if (++frame_ <= FRAMES) {
		queue_draw();
		return true;
	}
	frame_ = 0;
	from_ = target_;
	queue_draw();
	animation_done_.emit();
	return false;
}

void BoardView::show_picture(const PictureSquares& squares)
{
	picture_ = squares;
	queue_draw();
}

void BoardView::hide_picture()
{
	picture_.reset();
	queue_draw();
}

void BoardView::set_selection(int sq)
{
	selection_ = sq;
	queue_draw();
}

void BoardView::set_book(const BookVal* val, int turn, int discs)
{
	has_book_ = val != nullptr;
	if (val != nullptr) book_ = *val;
	book_turn_ = turn;
	book_discs_ = discs;
	queue_draw();
}

void BoardView::set_show_book(bool on)
{
	show_book_ = on;
	queue_draw();
}

// The scale and the offset that centre the board in the widget.
struct Fit {
	double scale, x0, y0;
};
static Fit fit(int width, int height)
{
	const double scale = std::max(0.1, std::min(width, height) / BOARD_UNITS);
	return {scale, (width - BOARD_UNITS * scale) / 2, (height - BOARD_UNITS * scale) / 2};
}

int BoardView::square_at(double x, double y) const
{
	const Fit f = fit(get_width(), get_height());
	const double h = (x - f.x0) / f.scale, v = (y - f.y0) / f.scale;
	const int c = static_cast<int>(std::floor((h + 18) / PITCH)), r = static_cast<int>(std::floor((v + 18) / PITCH));
	return c >= 1 && c <= 8 && r >= 1 && r <= 8 ? square_of(r, c) : -1;
}

static void set_colour(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c)
{
	cr->set_source_rgb(c.get_red(), c.get_green(), c.get_blue());
}

// Text on a disc or box is dark on a light colour and light on a dark one.
static void set_text_colour(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& under)
{
	const double light = 0.3 * under.get_red() + 0.59 * under.get_green() + 0.11 * under.get_blue();
	if (light > 0.5) cr->set_source_rgb(0, 0, 0);
	else cr->set_source_rgb(1, 1, 1);
}

static void centre_of(int sq, double& x, double& y)
{
	x = PITCH * (sq % 9);
	y = PITCH * (sq / 9);
}

// A disc narrowed horizontally by `narrow` units on each side, lit from the
// top left so it reads as a disc and not a flat circle.
static void draw_disc(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double narrow, const Gdk::RGBA& colour)
{
	const double rx = std::max(0.5, DISC / 2 - narrow), ry = DISC / 2;
	cr->begin_new_path();
	cr->save();
	cr->translate(x, y);
	cr->scale(rx / ry, 1);
	cr->arc(0, 0, ry, 0, 2 * M_PI);
	cr->restore();
	auto shade = Cairo::RadialGradient::create(x - rx / 3, y - ry / 3, 1, x, y, ry);
	shade->add_color_stop_rgb(0, std::min(1.0, colour.get_red() + 0.25), std::min(1.0, colour.get_green() + 0.25),
	                          std::min(1.0, colour.get_blue() + 0.25));
	shade->add_color_stop_rgb(1, colour.get_red(), colour.get_green(), colour.get_blue());
	cr->set_source(shade);
	cr->fill_preserve();
	cr->set_source_rgba(0, 0, 0, 0.6);
	cr->set_line_width(1);
	cr->stroke();
}

void BoardView::draw_cell(const Cairo::RefPtr<Cairo::Context>& cr, int sq)
{
	double x, y;
	centre_of(sq, x, y);
	const PieceType piece = target_[sq];
	if (piece == BLACK || piece == WHITE) {
		int narrow = 0;
		PieceType shown = piece;
		if (frame_ > 0 && (from_[sq] ^ piece) == 3) {
			// Black-to-white runs frames 1-14, white-to-black 14-1: a
			// narrowing disc of the old colour, then a widening one of the new.
			const int f = piece == WHITE ? frame_ : FRAMES + 1 - frame_;
			shown = f <= 7 ? BLACK : WHITE;
			narrow = 2 * (f <= 7 ? f : FRAMES + 1 - f);
		}
		draw_disc(cr, x, y, narrow, colours_[static_cast<std::size_t>(shown)]);
	} else if (piece == MARK) {
		set_colour(cr, colours_[static_cast<std::size_t>(book_turn_)]);
		cr->rectangle(x - 2, y - 2, 4, 4);
		cr->fill();
	}
	if (show_book_ && has_book_ && piece != BLACK && piece != WHITE && book_[sq].lines > 0) draw_book(cr, sq);
	if (sq == selection_) {
		cr->set_source_rgb(0.9, 0.1, 0.1);
		cr->set_line_width(2);
		cr->rectangle(x - 15, y - 15, 30, 30);
		cr->stroke();
	}
}

// The line count at the top right of the square, the value below it on a
// box of the mover's colour, bold when the value is a solved result.
void BoardView::draw_book(const Cairo::RefPtr<Cairo::Context>& cr, int sq)
{
	double x, y;
	centre_of(sq, x, y);
	const BookSquare& entry = book_[sq];
	const double right = x + DISC / 2, bottom = y + DISC / 2;
	cr->select_font_face("Sans", Cairo::ToyFontFace::Slant::NORMAL, Cairo::ToyFontFace::Weight::NORMAL);
	cr->set_font_size(9);
	Cairo::TextExtents extents;
	const std::string count = book_nodes_str(entry.lines);
	cr->get_text_extents(count, extents);
	set_text_colour(cr, colours_[0]);
	cr->move_to(right - 1 - extents.x_advance, bottom - 18);
	cr->show_text(count);
	const bool solved = book_discs_ + entry.depth >= 63 || (entry.depth == -1 && book_discs_ >= 35 && entry.value == 100);
	cr->select_font_face("Sans", Cairo::ToyFontFace::Slant::NORMAL,
	                     solved ? Cairo::ToyFontFace::Weight::BOLD : Cairo::ToyFontFace::Weight::NORMAL);
	const std::string value = book_val_str(entry.value);
	cr->get_text_extents(value, extents);
	const Gdk::RGBA& box = colours_[static_cast<std::size_t>(book_turn_)];
	set_colour(cr, box);
	cr->rectangle(right - extents.x_advance - 3, bottom - 10, extents.x_advance + 3, 10);
	cr->fill();
	set_text_colour(cr, box);
	cr->move_to(right - extents.x_advance - 1, bottom - 1);
	cr->show_text(value);
}

void BoardView::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height)
{
	const Fit f = fit(width, height);
	cr->translate(f.x0, f.y0);
	cr->scale(f.scale, f.scale);
	if (picture_) {
		draw_picture(cr, colours_, *picture_);
		return;
	}
	draw_empty_board(cr, colours_);
	for (int r = 1; r <= 8; ++r)
		for (int c = 1; c <= 8; ++c) draw_cell(cr, square_of(r, c));
}

} // namespace mivaro
