#include "booth/results.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pollwick {
namespace {

TEST(ShareTenthsTest, LargestRemaindersMakeTheSharesAddUpToAHundred) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> counts;
    std::vector<int> tenths;
  };
  const Case cases[] = {
      // Rounded one by one, 28.6 + 28.6 + 42.9 would make 100.1.
      {"rounding alone overshoots", {2, 2, 3}, {286, 286, 428}},
      // Rounded one by one, 33.3 three times would make 99.9; the tie goes to the first.
      {"rounding alone falls short, tie", {1, 1, 1}, {334, 333, 333}},
      {"six equal shares", {1, 1, 1, 1, 1, 1}, {167, 167, 167, 167, 166, 166}},
      {"tie broken in choice order", {0, 1, 1, 1}, {0, 334, 333, 333}},
      {"exact shares", {1, 3}, {250, 750}},
      {"one choice has every vote", {0, 9, 0}, {0, 1000, 0}},
      {"no votes", {0, 0, 0}, {0, 0, 0}},
      {"a damaged negative count counts as none", {-5, 1, 1}, {0, 500, 500}},
      {"largest counts", {32767, 32767, 1}, {500, 500, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<int> tenths = ShareTenths(c.counts);
    EXPECT_EQ(tenths, c.tenths) << c.name;
    const int total = std::accumulate(tenths.begin(), tenths.end(), 0);
    const bool any_votes = c.counts != std::vector<std::int16_t>(c.counts.size(), 0);
    if (any_votes) {
      EXPECT_EQ(total, 1000) << c.name;
    }
  }
}

TEST(BarLengthTest, ScaledToTheLargestCountAndRoundedHalfToEven) {
  struct Case {
    int count, largest, width, cells;
  };
  const Case cases[] = {
      {3, 3, 30, 30},  {1, 3, 30, 10}, {2, 3, 30, 20}, {1, 4, 30, 8},  // 7.5 goes to the even 8
      {1, 12, 30, 2},                                                  // 2.5 goes to the even 2
      {1, 100, 30, 0}, {0, 3, 30, 0},  {0, 0, 30, 0},  {5, 5, 0, 0},  {32767, 32767, 30, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarLength(c.count, c.largest, c.width), c.cells) << c.count << " of " << c.largest;
  }
}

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
  EXPECT_EQ(text, "T\r\n\r\n" + row1 + row2 + "\r\n");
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
