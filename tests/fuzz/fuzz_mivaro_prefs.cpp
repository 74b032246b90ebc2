// The front-end's two settings files on arbitrary bytes: as the engine's
// options file `vexo.ini` and as the preferences key file. What the
// preferences reader accepts must save to a file that reads back the same
// without a warning; the dialog's arrows must step any text safely.
#include "frontend/prefs/engine_settings.h"
#include "frontend/prefs/game_settings.h"
#include "frontend/prefs/options.h"

#include <cstddef>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
	const std::string_view bytes(reinterpret_cast<const char*>(data), size);

	mivaro::EngineSettings settings;
	std::istringstream ini{std::string(bytes)};
	mivaro::read_engine_settings(settings, ini);
	mivaro::str_to_sec(bytes);
	mivaro::level_number(bytes);
	for (const mivaro::Arrow arrow : {mivaro::Arrow::up, mivaro::Arrow::down}) {
		const auto spun = mivaro::spin(bytes, size / 2, arrow, {0, 999});
		if (spun && (spun->start > spun->end || spun->end > spun->text.size())) std::abort();
	}

	const mivaro::LoadedOptions loaded = mivaro::parse_options(bytes, "fuzz", mivaro::Language::english);
	const mivaro::LoadedOptions again =
		mivaro::parse_options(mivaro::options_text(loaded.options), "fuzz", mivaro::Language::english);
	if (!again.warning.empty() || !(again.options == loaded.options)) std::abort();
	return 0;
}
