/*
 * Compares the report texts and the written report files with what they must hold, byte for byte.
 * SmallPoll keeps a tiny poll in memory, and its tests set the text builders against literals.
 * ReportFiles adds paths in a scratch directory, runs WriteReports and compares files with the
 * builders' texts, so those comparisons rest on the literal tests. A test changes the fixture's
 * fields first and calls Input() afterwards.
 */
#include "booth/reports/report_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/base/fatal_error.h"
#include "platform/files/platform_file.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

const std::string kRule(75, '\xC4');

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// Three choices with counts 3, 0, 1 and two voters.
class SmallPoll : public testing::Test {
 protected:
  SmallPoll() {
    config.TitleLine = "Best Poll";
    config.FooterLine = "Thanks for voting";
  }
  // The result refers to the fixture's config, items and counts, so it must not outlive the
  // fixture. The voters are turned into VoterRecords at each call.
  ReportInput Input() const { return ReportInput{config, items, counts, voters, "12-21-1998"}; }

  PollConfig config;
  std::vector<std::string> items{" Yes ", " No ", " Maybe "};
  std::vector<std::int16_t> counts{3, 0, 1};
  // These records do not add up to counts: the first choice has a count of 3 but one record. The
  // tabulation prints the counts it is given and the log prints the records; neither is worked out
  // from the other.
  std::vector<VoterRecord> voters{MakeVoterRecord("Sysop", "12-20-1998", 1),
                                  MakeVoterRecord("Ann Lee", "12-21-1998", 3)};
};

TEST_F(SmallPoll, TabulationPlain) {
  // Only this report has an empty line between the title and the heading. A count fills 9 columns
  // and the choice brings its own leading blank, so "3" is followed by nine blanks before "Yes".
  const std::string expected =
      "Best Poll\r\n"
      "\r\n"
      "VOTE TABULATION AS OF 12-21-1998\r\n"
      "\r\n"
      "\r\n"
      "Total    Choice\r\n" +
      kRule +
      "\r\n"
      "3         Yes \r\n"
      "0         No \r\n"
      "1         Maybe \r\n"
      "\r\n"
      "Thanks for voting\r\n";
  EXPECT_EQ(TabulationPlain(Input()), expected);
}

TEST_F(SmallPoll, TabulationAnsi) {
  // Each coloured piece sets intensity, foreground and background together, so it does not depend
  // on the piece before. The title carries no sequence, and no reset follows the footer.
  const std::string expected =
      "Best Poll\r\n"
      "\x1b[1;35;40mVOTE TABULATION AS OF 12-21-1998\r\n"
      "\r\n"
      "\r\n"
      "\x1b[1;34;40mTotal    Choice\r\n"
      "\x1b[1;30;40m" +
      kRule +
      "\r\n"
      "\x1b[1;33;40m3        \x1b[1;36;40m Yes \r\n"
      "\x1b[1;33;40m0        \x1b[1;36;40m No \r\n"
      "\x1b[1;33;40m1        \x1b[1;36;40m Maybe \r\n"
      "\r\n"
      "\x1b[1;37;40mThanks for voting\r\n";
  EXPECT_EQ(TabulationAnsi(Input()), expected);
}

TEST_F(SmallPoll, VotingLogPlain) {
  // A row is 8 columns of vote, 40 of name, two blanks and the date: "Sysop" is 5 long, so 35
  // blanks fill its field. Legend numbers have a leading blank that the row numbers lack.
  const std::string expected =
      "Best Poll\r\n"
      "VOTING LOG AS OF 12-21-1998\r\n"
      "\r\n"
      "\r\n"
      " 1 = Yes \r\n"
      " 2 = No \r\n"
      " 3 = Maybe \r\n"
      "\r\n"
      "The \"Vote\" below cooresponds to the choice above that the user selected.\r\n"
      "\r\n"
      "\r\n"
      "Vote    Name                                      Date\r\n" +
      kRule +
      "\r\n"
      "1       Sysop" +
      Spaces(35) +
      "  12-20-1998\r\n"
      "3       Ann Lee" +
      Spaces(33) +
      "  12-21-1998\r\n"
      "\r\n"
      "Thanks for voting\r\n";
  EXPECT_EQ(VotingLogPlain(Input()), expected);
}

TEST_F(SmallPoll, VotingLogAnsi) {
  const std::string expected =
      "Best Poll\r\n"
      "\x1b[1;35;40mVOTING LOG AS OF 12-21-1998\r\n"
      "\r\n"
      "\r\n"
      "\x1b[1;37;40m 1\x1b[0;37;40m =\x1b[1;32;40m Yes \r\n"
      "\x1b[1;37;40m 2\x1b[0;37;40m =\x1b[1;32;40m No \r\n"
      "\x1b[1;37;40m 3\x1b[0;37;40m =\x1b[1;32;40m Maybe \r\n"
      "\r\n"
      "\x1b[0;36;40mThe \"Vote\" below cooresponds to the choice above that the user selected.\r\n"
      "\r\n"
      "\r\n"
      "\x1b[0;32;40mVote    Name                                      Date\r\n"
      "\x1b[1;30;40m" +
      kRule +
      "\r\n"
      "\x1b[1;31;40m1       \x1b[1;36;40mSysop" +
      Spaces(35) +
      "  \x1b[0;37;40m12-20-1998\r\n"
      "\x1b[1;31;40m3       \x1b[1;36;40mAnn Lee" +
      Spaces(33) +
      "  \x1b[0;37;40m12-21-1998\r\n"
      "\r\n"
      "\x1b[1;37;40mThanks for voting\r\n";
  EXPECT_EQ(VotingLogAnsi(Input()), expected);
}

// Without a footer every report ends with the empty line after its table.
TEST_F(SmallPoll, NoFooter) {
  config.FooterLine = "";
  const std::string table_end = "1         Maybe \r\n\r\n";
  const std::string log_end = "3       Ann Lee" + Spaces(33) + "  12-21-1998\r\n\r\n";
  const std::string ansi_table_end = "\x1b[1;36;40m Maybe \r\n\r\n";
  const std::string ansi_log_end = "\x1b[0;37;40m12-21-1998\r\n\r\n";
  // The size test must come first: with a shorter text the subtraction would wrap round and
  // compare would throw.
  const auto ends_with = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(ends_with(TabulationPlain(Input()), table_end));
  EXPECT_TRUE(ends_with(VotingLogPlain(Input()), log_end));
  EXPECT_TRUE(ends_with(TabulationAnsi(Input()), ansi_table_end));
  EXPECT_TRUE(ends_with(VotingLogAnsi(Input()), ansi_log_end));
  // The opposite case: with a footer the same ending must no longer match, which shows that the
  // checks above can fail.
  config.FooterLine = "x";
  EXPECT_FALSE(ends_with(TabulationPlain(Input()), table_end));
}

TEST_F(SmallPoll, WideNumbersAndTheTenthChoice) {
  items = {" A ", " B ", " C ", " D ", " E ", " F ", " G ", " H ", " I ", " J "};
  counts = {32767, -1, 0, 0, 0, 0, 0, 0, 0, 10};
  voters = {MakeVoterRecord("Zed", "01-01-2000", 10)};
  const std::string tabulation = TabulationPlain(Input());
  // The leading line end ties each match to the start of a line. "32767" gets 4 fill blanks and
  // "-1" gets 7, so the choices stay in one column.
  EXPECT_NE(tabulation.find("\r\n32767     A \r\n-1        B \r\n"), std::string::npos);
  EXPECT_NE(tabulation.find("\r\n10        J \r\n"), std::string::npos);
  const std::string log = VotingLogPlain(Input());
  EXPECT_NE(log.find("\r\n 10 = J \r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n10      Zed" + Spaces(37) + "  01-01-2000\r\n"), std::string::npos);
}

class ReportFiles : public SmallPoll {
 protected:
  void SetUp() override {
    config.TabulationAnsiPath = (dir / "tab.ans").string();
    config.TabulationPlainPath = (dir / "tab.asc").string();
    config.VotingLogAnsiPath = (dir / "log.ans").string();
    config.VotingLogPlainPath = (dir / "log.asc").string();
  }
  // Binary mode keeps the CR LF pairs as written. A missing file reads as an empty string, so
  // comparing it with a report fails.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void ExpectFailureNaming(const std::string& path) {
    try {
      WriteReports(Input());
      ADD_FAILURE() << "no DoorFailure";
    } catch (const DoorFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
    }
  }

  // Must stay declared before dir, which is initialised from it.
  test_support::ScratchDir scratch_;
  const fs::path& dir = scratch_.path();
};

TEST_F(ReportFiles, WritesAllFourReplacingOldContent) {
  // Longer than the new report, so any old bytes left behind would show in the comparison. The
  // temporary stream closes the file at the end of this statement.
  std::ofstream(dir / "tab.asc") << std::string(5000, 'x');
  WriteReports(Input());
  EXPECT_EQ(Read(dir / "tab.ans"), TabulationAnsi(Input()));
  EXPECT_EQ(Read(dir / "tab.asc"), TabulationPlain(Input()));
  EXPECT_EQ(Read(dir / "log.ans"), VotingLogAnsi(Input()));
  EXPECT_EQ(Read(dir / "log.asc"), VotingLogPlain(Input()));
}

// Both logs come from one pass over the voters; two names of one file still
// leave it whole, holding the plain copy, and no temporary beside it.
TEST_F(ReportFiles, BothVotingLogsNamingOneFileLeaveThePlainCopy) {
  fs::create_symlink("log.asc", dir / "log.ans");
  // The braces copy both names before the loop starts, so the assignment below cannot change the
  // second one. The first round gives both logs the same name, the second reaches log.asc through
  // the link.
  for (const std::string& ansi_name : {config.VotingLogPlainPath, config.VotingLogAnsiPath}) {
    config.VotingLogAnsiPath = ansi_name;
    WriteReports(Input());
    EXPECT_EQ(Read(dir / "log.asc"), VotingLogPlain(Input())) << ansi_name;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 4u) << "tab.ans, tab.asc, log.asc and the link";
  }
}

TEST_F(ReportFiles, MissingDirectoryIsAFailureNamingThePath) {
  config.VotingLogPlainPath = (dir / "nowhere" / "log.asc").string();
  // The plain log's writer fails while the ANSI one is already open. WriteVotingLogs then drops
  // that writer, writes the ANSI log alone and throws the failure again, so log.ans is complete.
  ExpectFailureNaming("nowhere");
  // The reports before it were written.
  EXPECT_EQ(Read(dir / "log.ans"), VotingLogAnsi(Input()));
}

TEST_F(ReportFiles, PathThroughAFileIsAFailure) {
  std::ofstream(dir / "plain") << "x";
  config.VotingLogAnsiPath = (dir / "plain" / "log.ans").string();
  ExpectFailureNaming(config.VotingLogAnsiPath);
}

TEST_F(ReportFiles, EmptyPathIsAFailureNamingItsLine) {
  config.TabulationPlainPath = "";
  ExpectFailureNaming("line 10");
}

TEST_F(ReportFiles, ReadOnlyDirectoryIsAFailure) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  // Without write permission no temporary can be created here, so the first report written, the
  // ANSI tabulation, is the one named.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  ExpectFailureNaming(config.TabulationAnsiPath);
}

// A log longer than one read of the voter file and one write of the report,
// read from the file itself, with a damaged last record whose missing bytes
// read as 0.
TEST_F(ReportFiles, VotingLogsOfALargeVoterFileComeOutWhole) {
  constexpr int kVoters = 5000;
  std::string file_bytes;
  std::string rows;
  std::vector<VoterRecord> held;
  for (int i = 0; i < kVoters; ++i) {
    const std::string name = "Voter " + std::to_string(i);
    // Runs from 1 to 10 and round again (i = 9 gives 10, i = 10 gives 1), so rows with one and two
    // digits are mixed.
    const auto choice = static_cast<std::int16_t>(i % 10 + 1);
    held.push_back(MakeVoterRecord(name, "01-02-2003", choice));
    file_bytes += EncodeVoterRecord(held.back());
    std::string row = std::to_string(choice);
    row.resize(8, ' ');
    rows += row + name + Spaces(40 - name.size()) + "  01-02-2003\r\n";
  }
  // 45 bytes keep the 40 of the name and the first 5 of the date, "01-05". The other 5 date bytes
  // and the choice read as 0, hence the NULs and the vote "0" in the expected row.
  const std::string damaged = EncodeVoterRecord(MakeVoterRecord("Dave", "01-05-1999", 2)).substr(0, 45);
  file_bytes += damaged;
  held.push_back(DecodeVoterRecord(damaged));
  rows += "0       Dave" + Spaces(36) + "  01-05" + std::string(5, '\0') + "\r\n";
  std::ofstream(dir / "POLL.log", std::ios::binary) << file_bytes;

  const auto file = std::make_shared<const PlatformFile>("voter file", (dir / "POLL.log").string(),
                                                         PlatformFile::Mode::kReadIfPresent);
  // The count includes the cut record, so it is 5001.
  const ReportInput input{config, items, counts, VoterRecords(file, kVoters + 1), "12-21-1998"};
  WriteReports(input);

  const std::string plain = Read(dir / "log.asc");
  const std::string end = kRule + "\r\n" + rows + "\r\nThanks for voting\r\n";
  // Stops the test here if the log is too short, since the subtraction below would wrap round.
  ASSERT_GE(plain.size(), end.size());
  EXPECT_EQ(plain.substr(plain.size() - end.size()), end);
  // The same records, now held in memory, must give the same text as those read from the file.
  voters = held;
  EXPECT_EQ(plain, VotingLogPlain(Input()));
  EXPECT_EQ(Read(dir / "log.ans"), VotingLogAnsi(Input()));
  EXPECT_EQ(Read(dir / "tab.asc"), TabulationPlain(Input()));
}

}  // namespace
}  // namespace pollwick
