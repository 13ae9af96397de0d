/*
 * Checks the two treatments of control bytes with tables: replacement by "?" for a caller's text,
 * and \xNN spelling for the sysop's lines.
 */
#include "platform/base/control_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace pollwick {
namespace {

// Both ends are included. The counter is wider than a byte, so the loop would also end with to at
// 255, where an unsigned char would wrap to 0.
std::string Bytes(unsigned char from, unsigned char to) {
  std::string bytes;
  for (unsigned value = from; value <= to; ++value) bytes += static_cast<char>(value);
  return bytes;
}

TEST(ControlBytes, CallerTextKeepsEveryByteButTheControlBytes) {
  struct Case {
    const char* label;
    std::string text;
    std::string clean;
  };
  // The text holding a NUL is built with its length, 6, since a plain literal would end at the
  // NUL.
  const Case cases[] = {
      {"plain name", "John Q. Public", "John Q. Public"},
      {"title and colour sequences", "\x1b]2;owned\x07\x1b[2JJo", "?]2;owned??[2JJo"},
      {"NUL and backspace", std::string("Jo\0\bhn", 6), "Jo??hn"},
      {"tab, CR, LF and DEL", "a\tb\rc\nd\x7f", "a?b?c?d?"},
      {"every byte below 32", Bytes(0, 31), std::string(32, '?')},
      {"CP437 letters and 255 stay", "Caf\x82 \x9b\xe1\xff", "Caf\x82 \x9b\xe1\xff"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutControlBytes(c.text), c.clean) << c.label;
}

TEST(ControlBytes, SysopLinesSpellOutC0DelAndC1) {
  struct Case {
    const char* label;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"nothing to quote", "drop file DOOR.SYS: 3 lines found", "drop file DOOR.SYS: 3 lines found"},
      {"window title and clear screen", "\x1b]2;x\x07\x1b[2J", "\\x1B]2;x\\x07\\x1B[2J"},
      {"NUL, backspace, line end", std::string("a\0\b\r\n", 5), "a\\x00\\x08\\x0D\\x0A"},
      {"DEL", "\x7f", "\\x7F"},
      {"C1 range both ends", "\x80\x9b\x9f", "\\x80\\x9B\\x9F"},
      {"above C1 stays", "\xa0\xe1\xff", "\xa0\xe1\xff"},
      {"a backslash stays", "C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedForSysop(c.text), c.quoted) << c.label;
    // Quoting writes a backslash, "x" and hex digits, none of which is quoted itself, so a second
    // pass finds nothing to change.
    EXPECT_EQ(QuotedForSysop(c.quoted), c.quoted) << c.label << ", quoted twice";
  }
}

}  // namespace
}  // namespace pollwick
