// The board: squares, discs, the four dots, legal-move and book marks and
// the selected square, drawn with cairo at any size, with the flip
// animation of discs that change colour.
#pragma once

#include "frontend/book/kv_book.h"
#include "frontend/model/board.h"

#include <gtkmm/drawingarea.h>
#include <gdkmm/rgba.h>

#include <array>
#include <optional>
#include <string>

namespace mivaro {

// Colours 0, 1 and 2: the board, black's discs and white's.
using BoardColours = std::array<Gdk::RGBA, 3>;

struct PictureSquare {
	PieceType piece = EMPTY;
	std::string label;
};
using PictureSquares = std::array<PictureSquare, BOARD_CELLS>;

class BoardView : public Gtk::DrawingArea {
public:
	BoardView();

	void set_colours(const BoardColours& colours);
	const BoardColours& colours() const { return colours_; }
	// A flat picture shown in place of the board (the game record) until
	// `hide_picture`; the position underneath is kept.
	void show_picture(const PictureSquares& squares);
	void hide_picture();
	bool showing_picture() const { return picture_.has_value(); }
	// The position to show: squares whose disc changes colour are turned
	// over in 14 frames unless `animate` is false; MARK cells show a legal
	// move. True when discs are turning over.
	bool show(const Cells& cells, bool animate);
	const Cells& shown() const { return target_; }
	// The framed square; 0 for none.
	void set_selection(int sq);
	// Book line counts and values, or null; `turn` colours the value boxes.
	void set_book(const BookVal* val, int turn, int discs);
	void set_show_book(bool on);
	bool animating() const { return frame_ > 0; }

	// A click: the square under it (-1 on the frame around the squares),
	// and whether it was a double click on the same square.
	sigc::signal<void(int, bool)>& signal_square_clicked() { return square_clicked_; }
	// The pointer moved onto a square with the button held.
	sigc::signal<void(int)>& signal_square_dragged() { return square_dragged_; }
	// A frame ended: the animation has shown its last image.
	sigc::signal<void()>& signal_animation_done() { return animation_done_; }

	// The square under a point of the widget, or -1.
	int square_at(double x, double y) const;

private:
	void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
	void draw_cell(const Cairo::RefPtr<Cairo::Context>& cr, int sq);
	void draw_book(const Cairo::RefPtr<Cairo::Context>& cr, int sq);
	bool next_frame();

	BoardColours colours_;
	Cells from_{}; // before the animation
	Cells target_{};
	int frame_ = 0; // 1-14 while turning discs over
	int selection_ = 0;
	bool show_book_ = false;
	bool has_book_ = false;
	BookVal book_{};
	std::optional<PictureSquares> picture_;
	int book_turn_ = BLACK;
	int book_discs_ = 4;
	sigc::signal<void(int, bool)> square_clicked_;
	sigc::signal<void(int)> square_dragged_;
	sigc::signal<void()> animation_done_;
};

} // namespace mivaro
