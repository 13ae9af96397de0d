// File names as the door takes them: "\" and "/" both separate directories, and
// a name is found without regard to letter case when no file has it exactly.
// Every open goes through ResolvePath, so reading and writing agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {

// The host path for a DOS-style name: the exact name when it exists, else an
// existing file whose name differs only in letter case, else the name as given
// (with "\" turned into "/"), for files the door creates.
std::string ResolvePath(const std::string& dos_name);

// Writes contents to a temporary file beside path and renames it over path, so
// a reader never sees half a file. Throws DoorFailure naming the path.
void WriteFileAtomically(const std::string& path, const std::string& contents);

// The length of the file at path when it is a regular file; nullopt when it is
// missing or something else (a directory, a device).
std::optional<std::int64_t> RegularFileSize(const std::string& path);
// The same for a regular file the door may also open for reading; nothing but
// a regular file is opened, as opening a device could disturb it.
std::optional<std::int64_t> ReadableRegularFileSize(const std::string& path);
// Deletes the file; a failure is a DoorFailure "cannot delete <what> <path>: reason".
void DeleteFile(const std::string& what, const std::string& path);

}  // namespace pollwick
