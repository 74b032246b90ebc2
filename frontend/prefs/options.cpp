#include "frontend/prefs/options.h"

#include <glib.h>

#include <array>
#include <cerrno>
#include <memory>

namespace mivaro {

namespace {

constexpr const char* FILE_NAME = "preferences.ini";
constexpr const char* FLAGS_GROUP = "options";
constexpr const char* NETWORK_GROUP = "network";
constexpr const char* BOOK_ADDRESS_KEY = "book-address";
constexpr const char* COLOURS_GROUP = "colours";

// A key of the file and the member of Options it holds.
template <typename Value>
struct Key {
	const char* name;
	Value Options::*member;
};
constexpr std::array<Key<bool>, 9> FLAG_KEYS = {{
	{"show-legal-moves", &Options::show_legal},
	{"show-book", &Options::show_book},
	{"one-click", &Options::one_click},
	{"flip-sound", &Options::flip_sound},
	{"local-language", &Options::local_res},
	{"new-seed", &Options::new_seed},
	{"spare", &Options::spare6},
	{"show-search", &Options::show_search},
	{"network", &Options::network},
}};

constexpr std::array<Key<Rgb>, 3> COLOUR_KEYS = {{
	{"board", &Options::board},
	{"black", &Options::black},
	{"white", &Options::white},
}};

enum class Text { unreadable, damaged, not_saved };
// English, then French; %1 is the file, %2 what was wrong.
constexpr std::array<std::array<std::string_view, 2>, 3> TEXTS = {{
	{"The preferences file “%1” could not be read; the default preferences are used.",
	 "Le fichier de préférences «\u00a0%1\u00a0» est illisible\u00a0; les préférences par défaut sont utilisées."},
	{"Some preferences in “%1” were damaged (%2); their default values are used.",
	 "Des préférences de «\u00a0%1\u00a0» étaient endommagées (%2)\u00a0; leurs valeurs par défaut sont utilisées."},
	{"The preferences could not be saved in “%1”: %2",
	 "Les préférences n’ont pas pu être enregistrées dans «\u00a0%1\u00a0»\u00a0: %2"},
}};

std::string text(Text which, Language language, std::string_view file, std::string_view detail = {})
{
	const std::string_view pattern = TEXTS[static_cast<int>(which)][language == Language::french ? 1 : 0];
	std::string filled;
	for (std::size_t i = 0; i < pattern.size(); ++i) {
		if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2'))
			filled += pattern[++i] == '1' ? file : detail;
		else
			filled += pattern[i];
	}
	return filled;
}

struct GFreeDeleter {
	void operator()(void* p) const { g_free(p); }
};
struct KeyFileDeleter {
	void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct ErrorDeleter {
	void operator()(GError* error) const { g_error_free(error); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;
using Error = std::unique_ptr<GError, ErrorDeleter>;

// A path for a message: file names need not be valid UTF-8, the texts must.
std::string display_name(std::string_view path)
{
	const std::unique_ptr<char, GFreeDeleter> name(g_filename_display_name(std::string(path).c_str()));
	return name.get();
}

// A missing key or group leaves the default and is no damage.
bool damaged(const Error& error)
{
	return error && !g_error_matches(error.get(), G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_KEY_NOT_FOUND) &&
	       !g_error_matches(error.get(), G_KEY_FILE_ERROR, G_KEY_FILE_ERROR_GROUP_NOT_FOUND);
}

// False when the key holds something that is not a Boolean.
bool read_flag(GKeyFile* file, const char* key, bool& flag)
{
	GError* raw = nullptr;
	const gboolean value = g_key_file_get_boolean(file, FLAGS_GROUP, key, &raw);
	const Error error(raw);
	if (!error) flag = value != FALSE;
	return !damaged(error);
}

// False when the key holds something other than three numbers 0 … 65535.
bool read_colour(GKeyFile* file, const char* key, Rgb& colour)
{
	GError* raw = nullptr;
	gsize length = 0;
	const std::unique_ptr<gint, GFreeDeleter> values(g_key_file_get_integer_list(file, COLOURS_GROUP, key, &length, &raw));
	const Error error(raw);
	if (error) return !damaged(error);
	if (length != 3) return false;
	for (gsize i = 0; i < length; ++i)
		if (values.get()[i] < 0 || values.get()[i] > 0xFFFF) return false;
	colour = {static_cast<std::uint16_t>(values.get()[0]), static_cast<std::uint16_t>(values.get()[1]),
	          static_cast<std::uint16_t>(values.get()[2])};
	return true;
}

// False when the address is not one line of text.
bool read_address(GKeyFile* file, std::string& address)
{
	GError* raw = nullptr;
	const std::unique_ptr<gchar, GFreeDeleter> value(g_key_file_get_string(file, NETWORK_GROUP, BOOK_ADDRESS_KEY, &raw));
	const Error error(raw);
	if (error) return !damaged(error);
	const std::string_view line(value.get());
	if (line.find_first_of("\r\n") != std::string_view::npos) return false;
	address = line;
	return true;
}

void add_name(std::string& names, const char* key)
{
	if (!names.empty()) names += ", ";
	names += key;
}

} // namespace

std::string preferences_folder(std::string_view xdg_config_home, std::string_view home)
{
	// A relative XDG_CONFIG_HOME is invalid and is ignored, as the base
	// directory rules ask.
	if (!xdg_config_home.empty() && xdg_config_home.front() == '/') return std::string(xdg_config_home) + "/mivaro";
	if (!home.empty()) return std::string(home) + "/.config/mivaro";
	return {};
}

std::string preferences_folder_from_environment()
{
	const char* xdg = g_getenv("XDG_CONFIG_HOME");
	const char* home = g_getenv("HOME");
	if (home == nullptr || *home == '\0') home = g_get_home_dir();
	return preferences_folder(xdg != nullptr ? xdg : "", home != nullptr ? home : "");
}

std::string preferences_file(const std::string& folder)
{
	return folder + "/" + FILE_NAME;
}

Language options_language(const Options& options)
{
	return options.local_res ? language_from_environment() : Language::english;
}

LoadedOptions load_options(const std::string& folder, Language language)
{
	// Without a home there is no place for preferences, nor any to load.
	if (folder.empty()) return {};
	const std::string path = preferences_file(folder);
	gchar* contents = nullptr;
	gsize length = 0;
	GError* raw = nullptr;
	g_file_get_contents(path.c_str(), &contents, &length, &raw);
	const std::unique_ptr<gchar, GFreeDeleter> owned(contents);
	const Error error(raw);
	if (!error) return parse_options({contents, length}, path, language);
	// Nothing saved yet (the folder may not even exist): the defaults.
	if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT) ||
	    g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOTDIR))
		return {};
	return {Options{}, text(Text::unreadable, language, display_name(path))};
}

LoadedOptions parse_options(std::string_view bytes, std::string_view name, Language language)
{
	LoadedOptions loaded;
	const KeyFile file(g_key_file_new());
	// A text file holds no NUL byte, and the key file reader would quietly
	// drop what follows one on its line.
	if (bytes.find('\0') != std::string_view::npos ||
	    !g_key_file_load_from_data(file.get(), bytes.data(), bytes.size(), G_KEY_FILE_NONE, nullptr)) {
		loaded.warning = text(Text::unreadable, language, display_name(name));
		return loaded;
	}
	std::string bad;
	for (const Key<bool>& key : FLAG_KEYS)
		if (!read_flag(file.get(), key.name, loaded.options.*key.member)) add_name(bad, key.name);
	for (const Key<Rgb>& key : COLOUR_KEYS)
		if (!read_colour(file.get(), key.name, loaded.options.*key.member)) add_name(bad, key.name);
	if (!read_address(file.get(), loaded.options.book_address)) add_name(bad, BOOK_ADDRESS_KEY);
	if (!bad.empty()) loaded.warning = text(Text::damaged, language, display_name(name), bad);
	return loaded;
}

std::string options_text(const Options& options)
{
	const KeyFile file(g_key_file_new());
	g_key_file_set_comment(file.get(), nullptr, nullptr, " mivaro's preferences, rewritten whole when one changes", nullptr);
	for (const Key<bool>& key : FLAG_KEYS) g_key_file_set_boolean(file.get(), FLAGS_GROUP, key.name, options.*key.member);
	for (const Key<Rgb>& key : COLOUR_KEYS) {
		const Rgb& colour = options.*key.member;
		gint values[] = {colour.red, colour.green, colour.blue};
		g_key_file_set_integer_list(file.get(), COLOURS_GROUP, key.name, values, 3);
	}
	if (!options.book_address.empty())
		g_key_file_set_string(file.get(), NETWORK_GROUP, BOOK_ADDRESS_KEY, options.book_address.c_str());
	gsize length = 0;
	const std::unique_ptr<gchar, GFreeDeleter> data(g_key_file_to_data(file.get(), &length, nullptr));
	return {data.get(), length};
}

std::string save_options(const Options& options, const std::string& folder, Language language)
{
	if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
		const int error = errno;
		return text(Text::not_saved, language, display_name(folder), g_strerror(error));
	}
	const std::string path = preferences_file(folder);
	const std::string contents = options_text(options);
	GError* raw = nullptr;
	// The contents go to a temporary file beside the old one, which a rename
	// replaces: a reader sees the old file or the new one, never a mix.
	g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
	                         G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw);
	const Error error(raw);
	if (error) return text(Text::not_saved, language, display_name(path), error->message);
	return {};
}

} // namespace mivaro
