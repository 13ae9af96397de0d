/*
 * Checks that reading a DOS text file all at once and line by line gives the same lines. Short
 * byte strings paired with their expected lines fix the rules for endings and Ctrl-Z, and a file
 * longer than two 64 KB blocks compares both ways across the block edges. The other tests cover a
 * reader at its end, names that cannot be opened and a reader moved when half read.
 */
#include "platform/files/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  static void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is flushed and closed when this statement ends, so a reader opened next
    // finds every byte; opening truncates, so each case replaces the one before.
    std::ofstream(name, std::ios::binary) << bytes;
  }

  test_support::ScratchDir scratch_{test_support::ScratchDir::kWorkingDirectory};
};

TEST_F(TextFileTest, LineEndingsCtrlZAndUnfinishedLastLine) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // For "a\r\r\nb" the first CR ends "a" because no LF follows it, then CR LF ends an empty line,
  // which leaves "b" as the unfinished last line.
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"one ended line is one line", "a\r\n", {"a"}},
      {"last line without ending", "one\r\ntwo", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"LF alone (Linux editors)", "one\ntwo\n", {"one", "two"}},
      {"empty lines kept", "one\r\n\r\n\nthree", {"one", "", "", "three"}},
      {"CR CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two endings", "a\n\rb", {"a", "", "b"}},
      {"blanks and tabs kept", "  padded \t\r\n", {"  padded \t"}},
      {"Ctrl-Z ends the file", std::string("one\r\ntwo\x1a") + "three\r\n", {"one", "two"}},
      {"Ctrl-Z at a line start", std::string("one\r\n\x1a") + "more", {"one"}},
      {"Ctrl-Z alone", "\x1a", {}},
      {"empty file", "", {}},
      {"bytes above 127 pass", "\xb0\xb1\xdb\r\n", {"\xb0\xb1\xdb"}},
  };
  for (const Case& c : cases) {
    Write("file.txt", c.bytes);
    const auto lines = ReadTextLines("file.txt");
    ASSERT_TRUE(lines.has_value()) << c.name;
    EXPECT_EQ(*lines, c.lines) << c.name;
    TextFileReader reader;
    ASSERT_TRUE(reader.Open("file.txt"));
    // AtEnd has to steer the loop, since ReadLine gives "" for an empty line as well as at the
    // end.
    Lines one_by_one;
    while (!reader.AtEnd()) one_by_one.push_back(reader.ReadLine());
    EXPECT_EQ(one_by_one, c.lines) << c.name << ", line by line";
  }
}

TEST_F(TextFileTest, AllLinesAtOnceMatchLineByLineAcrossReadBlocksAndAfterAPeek) {
  // Lines of every ending that straddle the 64 KB blocks the whole-file read
  // takes, a CR LF split over a block edge among them, and a Ctrl-Z far in.
  std::string bytes;
  static const char* const kEndings[] = {"\r\n", "\r", "\n", "\r\r\n"};
  // Runs until there are at least 65535 bytes, so the resize below only cuts and never pads with
  // NULs.
  for (int i = 0; bytes.size() < 65536 - 1; ++i)
    bytes += std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)) + kEndings[i % 4];
  bytes.resize(65535);
  // This CR is at offset 65535, the last byte of the first block, and its LF opens the second; the
  // run of z is longer than a whole block.
  bytes += "\r\nnext block\n" + std::string(70000, 'z') + "\r\nlast\x1aignored\r\n";
  Write("big.txt", bytes);

  TextFileReader reader;
  ASSERT_TRUE(reader.Open("big.txt"));
  std::vector<std::string> one_by_one;
  while (!reader.AtEnd()) one_by_one.push_back(reader.ReadLine());
  EXPECT_EQ(one_by_one.back(), "last");
  EXPECT_EQ(ReadTextLines("big.txt"), one_by_one);

  // The rest after some lines read one at a time (and a peek at the next byte).
  ASSERT_TRUE(reader.Open("big.txt"));
  // A braced list is evaluated left to right, so these two reads stay in file order.
  std::vector<std::string> mixed{reader.ReadLine(), reader.ReadLine()};
  ASSERT_FALSE(reader.AtEnd());
  for (std::string& line : reader.ReadRemainingLines()) mixed.push_back(std::move(line));
  EXPECT_EQ(mixed, one_by_one);
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TextFileTest, ReaderStaysAtTheEndOnceThere) {
  Write("file.txt", "only\r\n");
  TextFileReader reader;
  ASSERT_TRUE(reader.Open("file.txt"));
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "only");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), "");
  }
}

TEST_F(TextFileTest, OpensCaseBlindAndRefusesMissingFilesAndDirectories) {
  fs::create_directory("Screens");
  Write("Screens/Ballot.ASC", "line\r\n");
  const auto lines = ReadTextLines("SCREENS\\ballot.asc");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, std::vector<std::string>{"line"});

  EXPECT_FALSE(ReadTextLines("missing.asc").has_value());
  TextFileReader reader;
  // On Linux fopen can open a directory for reading and only the read fails, so a null check alone
  // would not refuse this name.
  EXPECT_FALSE(reader.Open("Screens"));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TextFileTest, MovedReaderCarriesOnWhereTheOldOneStopped) {
  Write("file.txt", "1\r\n2\r\n3\r\n");
  TextFileReader first;
  ASSERT_TRUE(first.Open("file.txt"));
  EXPECT_EQ(first.ReadLine(), "1");
  TextFileReader second(std::move(first));
  // A reader moved from is closed.
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(second.ReadLine(), "2");
  TextFileReader third;
  third = std::move(second);
  EXPECT_EQ(third.ReadLine(), "3");
  EXPECT_TRUE(third.AtEnd());
}

}  // namespace
}  // namespace pollwick
