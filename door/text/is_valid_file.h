// The door's one test of whether a file can be opened and read: the name's
// characters, a search for a normal file, and its length. An empty file counts
// as missing and is deleted on the way.
#pragma once

#include <string>

namespace pollwick {

bool IsValidFile(const std::string& name);
// The name test alone: allowed characters, not empty, no trailing "\", "/" or ":".
bool IsAcceptedFileName(const std::string& name);

}  // namespace pollwick
