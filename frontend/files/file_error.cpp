/*
 * Maps system errno values to the front-end's own error codes, and turns a code into the alert's
 * text in English or French. error_from_errno looks the errno up in ERRNO_CODES and passes any
 * errno that is not listed through unchanged. file_error_text looks the code up in MESSAGES, and
 * falls back to the system's description with the number.
 */
#include "frontend/files/file_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mivaro {

namespace {

// One errno value and the front-end code it is reported as; several errno values can share one
// code.
struct ErrnoCode {
	int err;
	int code;
};

// EINVAL and EILSEQ are what file systems such as FAT answer for a name
// with characters they cannot store.
constexpr ErrnoCode ERRNO_CODES[] = {
	{EMLINK, DIRECTORY_FULL}, {ENOSPC, DISK_FULL},   {EDQUOT, DISK_FULL},     {ENAMETOOLONG, BAD_NAME},
	{EINVAL, BAD_NAME},       {EILSEQ, BAD_NAME},    {EACCES, FILE_LOCKED},   {EPERM, FILE_LOCKED},
	{EROFS, VOLUME_LOCKED},   {EBUSY, FILE_BUSY},    {ETXTBSY, FILE_BUSY},
};

struct Message {
	int code;
	const char* english;
	const char* french;
};

// Each code with its own text in both languages. BAD_RECORD, END_OF_FILE and WRITE_PROTECTED have
// no errno in ERRNO_CODES.
constexpr Message MESSAGES[] = {
	{BAD_RECORD, "This file is not a Mivaro game, or it is damaged.",
	 "Ce fichier n’est pas une partie de Mivaro, ou il est endommagé."},
	{DIRECTORY_FULL, "The folder is full.", "Le dossier est plein."},
	{DISK_FULL, "The disk is full.", "Le disque est plein."},
	{BAD_NAME, "The file name is not valid.", "Le nom du fichier n’est pas valide."},
	{END_OF_FILE, "The file ends too early: it is damaged or incomplete.",
	 "Le fichier se termine trop tôt : il est endommagé ou incomplet."},
	{WRITE_PROTECTED, "The disk is write-protected.", "Le disque est protégé contre l’écriture."},
	{FILE_LOCKED, "The file is locked, or you may not change it.",
	 "Le fichier est verrouillé, ou vous n’avez pas le droit de le modifier."},
	{VOLUME_LOCKED, "The disk is locked: it can only be read.",
	 "Le disque est verrouillé : il ne peut qu’être lu."},
	{FILE_BUSY, "The file is in use.", "Le fichier est en cours d’utilisation."},
};

} // namespace

FileError error_from_errno(int err)
{
	for (const ErrnoCode& entry : ERRNO_CODES)
		if (entry.err == err) return {entry.code};
	// An unlisted errno keeps its own positive value, so ENOENT comes back as its errno number.
	return {err};
}

std::string file_error_text(FileError error, Language language)
{
	const bool french = language == Language::french;
	for (const Message& message : MESSAGES)
		if (message.code == error.code) return french ? message.french : message.english;
	// A positive code is an errno kept as is, so strerror can describe it. A negative code without
	// a message, such as -2, gets only its number. snprintf cuts the text to fit the 256 bytes.
	char text[256];
	if (error.code > 0)
		std::snprintf(text, sizeof text, french ? "%s (erreur %d)." : "%s (error %d).", std::strerror(error.code), error.code);
	else
		std::snprintf(text, sizeof text, french ? "Erreur %d." : "Error %d.", error.code);
	return text;
}

} // namespace mivaro
