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

}  // namespace pollwick
