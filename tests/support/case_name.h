// A table row's label as a test name: gtest takes only letters, digits and
// underscores, so "Enter sent as CR LF" becomes EnterSentAsCRLF, and ctest's
// list and every failure read as the row's words.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace pollwick::test_support {

// The few signs a label's meaning rests on ("cut after ESC" is not "cut after
// ESC [") are spelt out; every other sign only parts words.
inline std::string_view SignWord(char sign) {
  switch (sign) {
    case '[':
      return "Bracket";
    case '$':
      return "Dollar";
    case '~':
      return "Tilde";
    default:
      return "";
  }
}

inline std::string CaseName(std::string_view label) {
  std::string name;
  bool word_start = true;
  for (const char ch : label) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte) == 0) {
      name += SignWord(ch);
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(byte)) : ch;
    word_start = false;
  }
  return name;
}

}  // namespace pollwick::test_support
