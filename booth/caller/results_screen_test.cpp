#include "booth/caller/results_screen.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pollwick {
namespace {

TEST(ResultsTextTest, PlainRowsHoldNoEscapeAndDrawHashBars) {
  const std::string text = ResultsText(false, "Best day?", {" Monday ", " Friday night "}, {1, 3});
  // Entries padded to 14, so the bar has 79 - (4 + 14 + 6 + 8 + 2) = 30 cells at most.
  const std::string expected =
      "Best day?\r\n"
      "\r\n"
      "1)   Monday            1   25.0%  " +
      std::string(10, '#') + "\r\n" + "2)   Friday night      3   75.0%  " + std::string(30, '#') + "\r\n" + "\r\n";
  EXPECT_EQ(text, expected);
}

TEST(ResultsTextTest, AnsiRowsUseTheReportColoursAndBlockBars) {
  const std::string text = ResultsText(true, "T", {" Yes ", " No "}, {0, 0, 4});
  const std::string row1 = "\x1b[1;37;40m1)  \x1b[1;36;40m Yes \x1b[1;33;40m     0    0.0%  \x1b[1;34;40m\r\n";
  const std::string row2 = "\x1b[1;37;40m2)  \x1b[1;36;40m No  \x1b[1;33;40m     0    0.0%  \x1b[1;34;40m\r\n";
  EXPECT_EQ(text, "\x1b[1;33;40mT\r\n\r\n" + row1 + row2 + "\r\n");  // the title yellow on black
}

TEST(ResultsTextTest, LongChoicesShortenTheBarSoNoRowReachesTheLastColumn) {
  const std::string item = " " + std::string(45, 'x') + " ";
  const std::string text = ResultsText(false, "", {item, " y "}, {2, 1});
  const std::size_t first_row = text.find("1)");
  const std::size_t row_end = text.find("\r\n", first_row);
  EXPECT_EQ(row_end - first_row, 79u);
  EXPECT_EQ(text.substr(row_end - 9, 9), std::string(9, '#'));
}

// Choices as long as a configuration line can hold: no row may reach the
// 80th column, where a caller's terminal would wrap it. A choice too long for
// the row is cut, keeping one blank before the count; the bar may vanish.
TEST(ResultsTextTest, EveryRowFitsInSeventyNineColumnsWhateverTheChoiceLength) {
  struct Case {
    std::size_t length;     // of the choice's text
    std::size_t shown;      // of the text shown
    std::size_t bar_cells;  // of the largest count's bar
  };
  const Case cases[] = {
      {45, 45, 12}, {56, 56, 1}, {57, 57, 0}, {58, 57, 0}, {71, 57, 0}, {78, 57, 0},
  };
  for (const Case& c : cases) {
    const std::string text(c.length, 'x');
    for (const bool ansi : {false, true}) {
      const std::string results = ResultsText(ansi, "Title", {" " + text + " ", " y "}, {2, 1});
      std::vector<std::string> rows;
      for (std::size_t at = 0; at < results.size();) {
        const std::size_t end = results.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string row = results.substr(at, end - at);
        // What a terminal shows: the colour sequences take no column.
        for (std::size_t esc; (esc = row.find('\x1b')) != std::string::npos;)
          row.erase(esc, row.find('m', esc) - esc + 1);
        rows.push_back(row);
        at = end + 2;
      }
      ASSERT_EQ(rows.size(), 5u) << c.length;  // title, blank, two rows, blank
      for (const std::string& row : rows) EXPECT_LE(row.size(), 79u) << c.length << (ansi ? " ansi: " : ": ") << row;
      const std::string& first = rows[2];
      EXPECT_EQ(first.substr(0, 5 + c.shown), "1)   " + std::string(c.shown, 'x')) << c.length;
      EXPECT_EQ(first.substr(5 + c.shown, 1), " ") << c.length << ": " << first;
      EXPECT_NE(first.find("   66.7%"), std::string::npos) << c.length << ": " << first;
      const char glyph = ansi ? '\xDB' : '#';
      const std::size_t bar = first.size() - (first.find_last_not_of(glyph) + 1);
      EXPECT_EQ(bar, c.bar_cells) << c.length << ": " << first;
    }
  }
}

}  // namespace
}  // namespace pollwick
