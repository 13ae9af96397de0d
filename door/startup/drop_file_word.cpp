// Finding the /D: word and the kind a drop file's name tells.
#include "door/startup/drop_file_word.h"

#include <algorithm>

#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  return upper;
}

// The name after the last directory separator ("\" counts as one too).
std::string_view OwnName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Tests capitals and digits only, so the name must already have gone through UpperCase.
bool IsLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool IsDropFileWord(std::string_view word) {
  // The size test comes first and keeps the three indexes in range. A bare "/D:" passes here;
  // FindDropFileWord refuses it.
  return word.size() >= 3 && word[0] == '/' && AsciiUpper(word[1]) == 'D' && word[2] == ':';
}

std::optional<DropFileWord> FindDropFileWord(const std::vector<std::string>& words) {
  std::optional<DropFileWord> found;
  // An empty list skips the loop and gives no word, as does a list holding only the configuration
  // file.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!IsDropFileWord(words[i])) continue;
    // Tested before the empty path, so in "/D:a.sys /D:" the last word is reported as a second
    // drop file.
    if (found) {
      throw DoorFailure("command line: " + words[i] + " is a second drop file after " + found->word +
                        "; a run reads one drop file");
    }
    if (words[i].size() == 3) throw DoorFailure("command line: " + words[i] + " names no drop file (/D:PATH)");
    found = DropFileWord{words[i], words[i].substr(3)};
  }
  return found;
}

int DropFileKindOfName(std::string_view path) {
  const std::string name = UpperCase(OwnName(path));
  if (name == "DOOR.SYS") return 1;
  // Twelve is 7 for DORINFO, 1 for the letter or digit and 4 for .DEF. The size test must precede
  // name[7], which a shorter name may not have.
  if (name.size() == 12 && name.starts_with("DORINFO") && IsLetterOrDigit(name[7]) && name.ends_with(".DEF")) {
    return 2;
  }
  if (name == "CHAIN.TXT") return 3;
  if (name == "DOOR32.SYS") return 4;
  return 0;
}

const char* DropFileKindName(int kind) {
  static const char* const kNames[] = {"DOOR.SYS", "DORINFO", "CHAIN.TXT", "DOOR32.SYS"};
  // Kinds count from 1 and the array from 0, so kind 4 reads kNames[3].
  return kind >= 1 && kind <= 4 ? kNames[kind - 1] : "unknown";
}

std::string DropFileWordIgnoredNote(const DropFileWord& named) {
  return "command line: " + named.word + " is not used: /L runs the door in local mode without a drop file";
}

}  // namespace pollwick
