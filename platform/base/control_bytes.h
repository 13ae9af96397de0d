// Texts that come from outside the door (a drop file, a configuration line)
// may hold control bytes. What a caller's text becomes before the door keeps
// it, and how a line for the sysop shows such bytes without a terminal acting
// on them.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

// 0-31 and 127: what a terminal or a printer acts on instead of showing.
constexpr bool IsControlByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte < 32 || byte == 127;
}

// Every control byte replaced by "?", so that no file, report, status line or
// log line built from the text holds one; all other bytes (CP437 included)
// stay as they are.
std::string WithoutControlBytes(std::string_view text);

// For a line the sysop reads on a terminal: bytes below 32, 127 and 128-159
// (which an 8-bit terminal takes as C1 controls) are written as \xNN, two
// upper-case hex digits; every other byte stays. Quoting a quoted text
// changes nothing.
std::string QuotedForSysop(std::string_view text);

}  // namespace pollwick
