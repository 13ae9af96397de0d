// The drop file named on the command line: a later word /D:PATH (the letter
// in either case) names this run's drop file, relative to the directory the
// door runs in, so one configuration serves every node and each node's
// launch line says where its BBS wrote the caller's file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

struct DropFileWord {
  std::string word;  // as given, /D: included
  std::string path;  // the rest of the word
};

// The word starts with /D: (either case).
bool IsDropFileWord(std::string_view word);
// The /D: word after the configuration file's name (the first of the
// command's words, CommandWords), if any. A /D: with no path, or a second
// /D: word, is a DoorFailure naming it.
std::optional<DropFileWord> FindDropFileWord(const std::vector<std::string>& words);
// 1 for a file whose own name is DOOR.SYS, 2 for DORINFO followed by one
// letter or digit and .DEF, 3 for CHAIN.TXT, 4 for DOOR32.SYS (letters in
// any case); 0 for any other name.
int DropFileKindOfName(std::string_view path);
// "DOOR.SYS", "DORINFO", "CHAIN.TXT", "DOOR32.SYS", or "unknown".
const char* DropFileKindName(int kind);
// With /L no drop file is read: the note that says the word is not used.
std::string DropFileWordIgnoredNote(const DropFileWord& named);

}  // namespace pollwick
