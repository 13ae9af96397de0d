// Why a drop file cannot be used, in words for the sysop. The start-up asks
// before IsValidFile, which deletes an empty file on the way.
#pragma once

#include <string>

namespace pollwick {

// "" for a drop file IsValidFile would accept; otherwise what is wrong with
// it: "no such file", "is empty", "cannot be read", or a refused name.
std::string DropFileProblem(const std::string& name);

}  // namespace pollwick
