// Text with a date, a time or a row number in it, compared without a regular
// expression: '#' in the pattern stands for one digit, and every other byte
// for itself.
#pragma once

#include <cctype>
#include <string_view>

namespace pollwick::test_support {

inline bool IsDigitByte(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

inline bool MatchesDigitPattern(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '#' ? !IsDigitByte(text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

// The length of the run of digits at the start of text.
inline std::size_t LeadingDigits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigitByte(text[n])) ++n;
  return n;
}

}  // namespace pollwick::test_support
