// Why a file the door must read cannot be used, in words for the sysop. The
// start-up asks before IsValidFile, which deletes an empty file on the way.
#pragma once

#include <string>

#include "platform/base/findings.h"

namespace pollwick {

// "" for a file IsValidFile would accept; otherwise what is wrong with it:
// "no such file", "is a directory", "is empty", "cannot be read: <reason>",
// or a refused name. A link or an owner the trust rule refuses (what names
// the file: "config file") is a FileSafetyFault, not a problem.
std::string FileProblem(const std::string& name, const std::string& what = "config file");
inline constexpr char kEmptyFileProblem[] = "is empty";
inline constexpr char kNoSuchFileProblem[] = "no such file";
// What IsValidFile answers, given the file's problem: true when there is
// none; an empty file is deleted on the way.
// In read-only mode nothing is deleted.
bool UsableFile(const std::string& name, const std::string& problem, CheckMode mode = CheckMode::kRun);
// The same for configuration line 1, which may also name no file at all.
std::string DropFileProblem(const std::string& name);

}  // namespace pollwick
