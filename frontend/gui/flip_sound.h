// The short sound of discs turning over, made at start-up (no sound file to
// ship or lose) and played without waiting; silent where there is no sound
// device or no media support.
#pragma once

#include <gtkmm/mediafile.h>

namespace mivaro {

class FlipSound {
public:
	FlipSound();
	void play();

private:
	Glib::RefPtr<Gtk::MediaFile> media_;
};

} // namespace mivaro
