// Entry names between the archive and the file system: the Unicode name form of the format,
// "\" to "/", and the check that keeps extraction inside its target folder.
#pragma once

#include <stdint.h>

#include <string>

// The UTF-8 name of an entry: the stored bytes, or the Unicode form when flag 0x0200 is set.
std::string DecodeEntryName(const char* stored, uint32_t storedLength, bool unicode);

// The relative path to extract an entry to, with "/" separators; empty when the name would
// land outside the target folder (absolute paths, drive letters, ".." parts) or holds a NUL or
// another control character.
std::string SafeRelativePath(const std::string& name);

// The archive name for a path given on the command line ("\" separators, no leading "./" or
// "/"); empty when the path climbs out with "..".
std::string ArchiveNameForPath(const std::string& path);
