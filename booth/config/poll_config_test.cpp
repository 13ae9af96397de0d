#include "booth/config/poll_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pollwick {
namespace {

// Plays the open configuration file: the given lines, then "" for ever.
class LineSource {
 public:
  explicit LineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::string operator()() {
    // Calls past the last line count too, so a short file still shows whether the reader made its
    // ten calls.
    ++calls_;
    return next_ < lines_.size() ? lines_[next_++] : std::string();
  }
  int calls() const { return calls_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  int calls_ = 0;
};

TEST(ReadPollConfig, TakesLinesFiveToFourteenInOrder) {
  LineSource source(
      {"r5", "r6", "r7", "POLL1", "tab.ans", "tab.asc", "log.ans", "log.asc", "Title", "Footer", "first choice"});
  // std::function copies what it is given; std::ref makes it call this very object, so
  // source.calls() sees the reads and next goes on where the reader stopped.
  std::function<std::string()> next = std::ref(source);
  const PollConfig config = ReadPollConfig(next);
  EXPECT_EQ(config.Reserved5, "r5");
  EXPECT_EQ(config.Reserved6, "r6");
  EXPECT_EQ(config.Reserved7, "r7");
  EXPECT_EQ(config.BaseName, "POLL1");
  EXPECT_EQ(config.TabulationAnsiPath, "tab.ans");
  EXPECT_EQ(config.TabulationPlainPath, "tab.asc");
  EXPECT_EQ(config.VotingLogAnsiPath, "log.ans");
  EXPECT_EQ(config.VotingLogPlainPath, "log.asc");
  EXPECT_EQ(config.TitleLine, "Title");
  EXPECT_EQ(config.FooterLine, "Footer");
  EXPECT_EQ(source.calls(), 10);
  EXPECT_EQ(next(), "first choice");  // line 15 is left for the choice read
}

TEST(ReadPollConfig, ShortFileGivesEmptyFields) {
  LineSource source({"", "", "", "POLL"});
  const PollConfig config = ReadPollConfig(std::ref(source));
  EXPECT_EQ(config.BaseName, "POLL");
  EXPECT_EQ(config.TitleLine, "");
  EXPECT_EQ(config.FooterLine, "");
  EXPECT_EQ(source.calls(), 10);
}

struct BaseNameCase {
  // Also the test's name in gtest, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  // A std::string with its own length, so that the NulByte case can hold a zero byte among its
  // five characters.
  std::string base_name;
  bool valid;
};

void PrintTo(const BaseNameCase& c, std::ostream* out) { *out << c.name; }

class BaseNameTest : public testing::TestWithParam<BaseNameCase> {};

TEST_P(BaseNameTest, Check) { EXPECT_EQ(IsValidBaseName(GetParam().base_name), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BaseNameTest,
    testing::Values(BaseNameCase{"Plain", "POLL1", true}, BaseNameCase{"Empty", "", true},
                    BaseNameCase{"AllPunctuation", "(){}@#$%^&!-_'`~", true},
                    BaseNameCase{"LettersAndDigits", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                 true},
                    BaseNameCase{"Extension", "POLL1.DAT", false}, BaseNameCase{"Drive", "C:POLL", false},
                    BaseNameCase{"DosDirectory", "DATA\\POLL", false},
                    BaseNameCase{"UnixDirectory", "data/POLL", false}, BaseNameCase{"Blank", "MY POLL", false},
                    BaseNameCase{"TrailingBlank", "POLL ", false}, BaseNameCase{"Plus", "A+B", false},
                    BaseNameCase{"Wildcard", "POLL*", false}, BaseNameCase{"HighByte", "POLL\x82", false},
                    BaseNameCase{"NulByte", std::string("PO\0LL", 5), false},
                    BaseNameCase{"BadLastChar", "POLL=", false}),
    [](const testing::TestParamInfo<BaseNameCase>& test) { return std::string(test.param.name); });

TEST(BaseName, AcceptsExactlySeventyEightByteValues) {
  int accepted = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (IsValidBaseName(std::string(1, static_cast<char>(byte)))) ++accepted;
  }
  // 52 letters, 10 digits and the 16 marks of the AllPunctuation case make 78.
  EXPECT_EQ(accepted, 78);
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> lines;  // lines 15 onward; the file ends after them
  std::vector<std::string> items;
  int blank_line;  // BlankChoiceLine: the first empty line with a choice after it, 0 for none
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class ChoiceItemsTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceItemsTest, CountAndEntries) {
  std::vector<std::string> lines = GetParam().lines;
  lines.push_back("line 25 is never read");
  while (lines.size() < 11) lines.insert(lines.end() - 1, "");
  LineSource source(lines);
  EXPECT_EQ(ReadChoiceItems(std::ref(source)), GetParam().items);
  EXPECT_EQ(source.calls(), kChoiceLines);
  // Drops the marker, leaving the ten raw lines that BlankChoiceLine looks at.
  lines.resize(kChoiceLines);
  EXPECT_EQ(BlankChoiceLine(lines), GetParam().blank_line);
}

// A gap is not closed up: in GapTakesEmptyLine three lines hold text, so the first three are
// taken, A, B and the empty one, which becomes two blanks, and D is left out. The reported line is
// 15 + 2 = 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceItemsTest,
    testing::Values(ChoiceCase{"FileEndsAfterLine14", {}, {}, 0}, ChoiceCase{"One", {"Yes"}, {" Yes "}, 0},
                    ChoiceCase{"Two", {"Yes", "No"}, {" Yes ", " No "}, 0},
                    ChoiceCase{"GapTakesEmptyLine", {"A", "B", "", "D"}, {" A ", " B ", "  "}, 17},
                    ChoiceCase{"BlanksCount", {"Yes", "   "}, {" Yes ", "     "}, 0},
                    ChoiceCase{"LastLineOnly", {"", "", "", "", "", "", "", "", "", "J"}, {"  "}, 15},
                    ChoiceCase{"Ten",
                               {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
                               {" A ", " B ", " C ", " D ", " E ", " F ", " G ", " H ", " I ", " J "},
                               0}),
    [](const testing::TestParamInfo<ChoiceCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pollwick
