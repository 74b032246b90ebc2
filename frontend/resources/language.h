// The language of the program's texts, chosen from the user's locale as a
// desktop program chooses by the system language. Every unit with texts for
// the user keeps its own table, English and French side by side.
#pragma once

#include <string_view>

namespace mivaro {

enum class Language { english, french };

// From a locale name such as "fr_FR.UTF-8" or "C".
Language language_from_locale(std::string_view locale);
// From LC_ALL, then LC_MESSAGES, then LANG, as the C library looks them up.
Language language_from_environment();

} // namespace mivaro
