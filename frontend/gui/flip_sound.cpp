/*
 * Builds a short click as an in-memory 16-bit mono WAV at 22050 Hz and hands it to a GTK media
 * file. play rewinds and restarts it each time, and does nothing when the media could not be made
 * or has reported an error.
 */
#include "frontend/gui/flip_sound.h"

#include <giomm/memoryinputstream.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace mivaro {

static constexpr int RATE = 22050;
// 22050 / 8 truncates to 2756 samples, so the data chunk is 5512 bytes.
static constexpr int SAMPLES = RATE / 8; // an eighth of a second

static void put16(std::vector<std::uint8_t>& out, unsigned value)
{
	out.push_back(static_cast<std::uint8_t>(value));
	out.push_back(static_cast<std::uint8_t>(value >> 8));
}

static void put32(std::vector<std::uint8_t>& out, unsigned value)
{
	put16(out, value & 0xffff);
	put16(out, value >> 16);
}

// A click: a low tone and a little noise, dying away fast, as a disc
// makes on the board. 16-bit mono WAV.
static std::vector<std::uint8_t> click_wav()
{
	std::vector<std::uint8_t> wav;
	const unsigned data_size = SAMPLES * 2;
	for (const char c : {'R', 'I', 'F', 'F'}) wav.push_back(static_cast<std::uint8_t>(c));
	// The RIFF size counts all bytes after this field: 4 for WAVE, 24 for the fmt chunk and 8 for
	// the data header, hence 36 plus the samples.
	put32(wav, 36 + data_size);
	for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) wav.push_back(static_cast<std::uint8_t>(c));
	put32(wav, 16);
	put16(wav, 1); // PCM
	put16(wav, 1); // mono
	put32(wav, RATE);
	put32(wav, RATE * 2);
	put16(wav, 2);
	put16(wav, 16);
	for (const char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<std::uint8_t>(c));
	put32(wav, data_size);
	std::uint32_t noise = 12345;
	for (int i = 0; i < SAMPLES; ++i) {
		noise = noise * 1103515245u + 12345u;
		const double t = static_cast<double>(i) / RATE;
		// Bits 16 to 30 of the generator give 0 to 32767; dividing by 16384 and subtracting 1
		// gives roughly -1 to 1, then the noise is scaled to ±0.3.
		const double grain = (static_cast<double>((noise >> 16) & 0x7fff) / 16384.0 - 1.0) * 0.3;
		// A 180 Hz sine plus noise, fading as exp(-60t); the peak is at most 1.3 × 12000 = 15600,
		// inside the 16-bit range.
		const double value = (std::sin(2 * M_PI * 180 * t) + grain) * std::exp(-t * 60) * 12000;
		put16(wav, static_cast<unsigned>(static_cast<std::int16_t>(value)) & 0xffff);
	}
	return wav;
}

FlipSound::FlipSound()
{
	const std::vector<std::uint8_t> wav = click_wav();
	auto stream = Gio::MemoryInputStream::create();
	stream->add_bytes(Glib::Bytes::create(wav.data(), wav.size()));
	media_ = Gtk::MediaFile::create(stream);
}

void FlipSound::play()
{
	if (!media_ || media_->get_error()) return;
	// Rewinding first makes a second flip restart the click instead of playing nothing because the
	// stream is at its end.
	media_->seek(0);
	media_->play();
}

} // namespace mivaro
