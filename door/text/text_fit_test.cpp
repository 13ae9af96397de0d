/*
 * Checks PadRight with a table of texts, widths and exact results.
 */
#include "door/text/text_fit.h"

#include <gtest/gtest.h>

namespace pollwick {
namespace {

struct PadCase {
  std::string text;
  int width;
  std::string expected;
};

TEST(PadRightTest, RemovesTrailingBlanksThenPadsOrCuts) {
  // Leading blanks stay: "  Yes   " is trimmed to five characters, then cut to four, "  Ye".
  const PadCase cases[] = {
      {"Yes  ", 5, "Yes  "}, {"  Yes   ", 4, "  Ye"},
      {"", 3, "   "},        {"abcdefghijklmnopqrstuvwxyz1234", 27, "abcdefghijklmnopqrstuvwxyz1"},
      {"   ", 2, "  "},      {"x", 0, ""},
  };
  for (const PadCase& c : cases) EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text;
}

}  // namespace
}  // namespace pollwick
