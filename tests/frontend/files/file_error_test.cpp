// File errors: system errors the user can act on get their own message,
// in English and French; any other shows the system's description.
#include "frontend/files/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

using namespace mivaro;

TEST(MivaroFileError, SystemErrorsMapToTheirCodes)
{
	// ENOENT and EIO map to their own numbers: they have no code of their own and show the
	// system's description.
	const std::pair<int, int> cases[] = {
		{EMLINK, DIRECTORY_FULL}, {ENOSPC, DISK_FULL},     {EDQUOT, DISK_FULL},   {ENAMETOOLONG, BAD_NAME},
		{EINVAL, BAD_NAME},       {EACCES, FILE_LOCKED},   {EPERM, FILE_LOCKED},  {EROFS, VOLUME_LOCKED},
		{EBUSY, FILE_BUSY},       {ETXTBSY, FILE_BUSY},    {ENOENT, ENOENT},      {EIO, EIO},
	};
	// strerror names the failing error in the test output.
	for (const auto& [err, code] : cases) EXPECT_EQ(error_from_errno(err).code, code) << std::strerror(err);
}

TEST(MivaroFileError, EveryCodeHasItsTextInBothLanguages)
{
	std::set<std::string> texts;
	// Nine codes, and each needs its own wording in both languages.
	for (const int code : {BAD_RECORD, DIRECTORY_FULL, DISK_FULL, BAD_NAME, END_OF_FILE, WRITE_PROTECTED, FILE_LOCKED,
	                       VOLUME_LOCKED, FILE_BUSY}) {
		const std::string english = file_error_text({code}, Language::english);
		const std::string french = file_error_text({code}, Language::french);
		// No English text contains its code's number, so none of them falls back to the numbered
		// form used for other errors.
		EXPECT_EQ(english.find(std::to_string(code)), std::string::npos) << english;
		texts.insert(english);
		texts.insert(french);
	}
	// Nine codes in two languages give 18 texts only if no two of them are alike.
	EXPECT_EQ(texts.size(), 18u);
	EXPECT_EQ(file_error_text({DISK_FULL}, Language::english), "The disk is full.");
	EXPECT_EQ(file_error_text({DISK_FULL}, Language::french), "Le disque est plein.");
	EXPECT_EQ(file_error_text({BAD_RECORD}, Language::english), "This file is not a Mivaro game, or it is damaged.");
}

TEST(MivaroFileError, OtherErrorsShowTheSystemsDescription)
{
	// EIO is 5 on Linux; the description comes first, in the system's words.
	const std::string description = std::strerror(EIO);
	const std::string english = file_error_text({EIO}, Language::english);
	const std::string french = file_error_text({EIO}, Language::french);
	EXPECT_EQ(english.substr(0, description.size()), description);
	EXPECT_EQ(english.substr(description.size()), " (error 5).");
	// The French text keeps the system's own description; only the word for error in the suffix
	// changes.
	EXPECT_EQ(french.substr(0, description.size()), description);
	EXPECT_EQ(french.substr(description.size()), " (erreur 5).");
	// A negative code has no system description and is shown as the number alone.
	EXPECT_EQ(file_error_text({-43}, Language::english), "Error -43.");
}
