/*
 * Chooses French when the first set, non-empty locale variable starts with "fr", and English
 * otherwise or when none is set.
 */
#include "frontend/resources/language.h"

#include <cstdlib>

namespace mivaro {

Language language_from_locale(std::string_view locale)
{
	return locale.substr(0, 2) == "fr" ? Language::french : Language::english;
}

Language language_from_environment()
{
	for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
		const char* value = std::getenv(name);
		if (value != nullptr && *value != '\0') return language_from_locale(value);
	}
	return Language::english;
}

} // namespace mivaro
