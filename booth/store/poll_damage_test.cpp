/*
 * Builds voter and tally files byte by byte, looks them over for damage and compares the notes
 * word for word and in order. A table runs each pair of files through the plain look and the one
 * that also searches for a caller, then checks that both files kept their bytes. The last test
 * goes through the report rebuild, which must print the same note and still write its reports.
 */
#include "booth/store/poll_damage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booth/store/voter_records.h"
#include "booth/tools/report_rebuild.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::TallyBytes;
using test_support::WriteFile;

// One whole record for each choice, the voters named Voter 1, Voter 2 and so on, so a test can
// tell by name whose record was read.
std::string Records(const std::vector<int>& choices) {
  std::string bytes;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    bytes += test_support::VoterRecordBytes({"Voter " + std::to_string(i + 1), "01-01-1999", choices[i]});
  }
  return bytes;
}

TEST(PollDamage, EachDamageIsNamedWithItsFileAndNothingIsWritten) {
  const std::string three = Records({1, 2, 1});
  // Three records are 156 bytes; cut by 26 they leave 130, two whole records and a piece too short
  // to count, so a tally of 3 meets 2 records. Junk of J bytes reads as choice 0x4A4A, which is
  // 19018. A count of 32767 is at its top, so the sum is not compared. An emptied tally sets no
  // bound on the choices, which leaves the sum as the one finding.
  const struct Case {
    const char* label;
    std::string voters;  // "-" for no voter file
    std::string tally;   // "-" for no tally file
    std::vector<std::string> notes;
  } cases[] = {
      {"NewPoll", "-", "-", {}},
      {"NewPollOfTheVoterCheck", "", "-", {}},
      {"SoundPoll", three, TallyBytes({2, 1}), {}},
      {"CountsForMoreChoicesThanVoted", three, TallyBytes({2, 1, 0, 0}), {}},
      {"CountAtTheTopIsNotAdded", three, TallyBytes({32767, 1}), {}},
      {"VoterFileCutBy26Bytes",
       three.substr(0, three.size() - 26),
       TallyBytes({2, 1}),
       {"voter file poll.log: its length, 130 bytes, is not a whole number of 52-byte records (2 records and 26 bytes)",
        "tally file poll.tab: its counts add up to 3, but voter file poll.log holds 2 records"}},
      {"JunkAppended",
       three + std::string(52, 'J'),
       TallyBytes({2, 1}),
       {"voter file poll.log: 1 record holds a choice outside 1-10 or beyond the 2 counts of tally file poll.tab, the "
        "first record 4 with choice 19018",
        "tally file poll.tab: its counts add up to 3, but voter file poll.log holds 4 records"}},
      {"ChoiceBeyondTheCounts",
       Records({1, 3, 2, 3}),
       TallyBytes({1, 1}),
       {"voter file poll.log: 2 records hold a choice outside 1-10 or beyond the 2 counts of tally file poll.tab, the "
        "first record 2 with choice 3",
        "tally file poll.tab: its counts add up to 2, but voter file poll.log holds 4 records"}},
      {"TallyEmptied",
       three,
       "",
       {"tally file poll.tab: its counts add up to 0, but voter file poll.log holds 3 records"}},
      {"CountWithoutAVoter",
       "-",
       TallyBytes({0, 1}),
       {"tally file poll.tab: its counts add up to 1, but voter file poll.log holds 0 records"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory for each case: a file left by the case before would be found where "-"
    // means none.
    const ScratchDir dir(ScratchDir::kWorkingDirectory);
    if (c.voters != "-") WriteFile("poll.log", c.voters);
    if (c.tally != "-") WriteFile("poll.tab", c.tally);
    EXPECT_EQ(FindPollDamage("poll"), c.notes);
    // The voter check's pass over the same file finds the same, and the caller.
    const PollDamageAndVoter second_voter = FindPollDamageAndVoter("poll", "Voter 2");
    EXPECT_EQ(second_voter.damage, c.notes);
    // Voter 2 is the second record, bytes 52 to 103, so even the file cut to 130 bytes still holds
    // it.
    EXPECT_EQ(second_voter.has_voted, c.voters != "-" && c.voters.size() >= 2 * kVoterRecordSize);
    EXPECT_FALSE(FindPollDamageAndVoter("poll", "Voter 9").has_voted);
    EXPECT_EQ(ReadFile("poll.log"), c.voters == "-" ? "" : c.voters);
    EXPECT_EQ(ReadFile("poll.tab"), c.tally == "-" ? "" : c.tally);
    EXPECT_FALSE(std::filesystem::exists("poll.jnl"));
  }
}

// The sysop's rebuild says the same before it rewrites the reports.
TEST(PollDamage, RebuildOfTheReportsNamesTheDamageFirst) {
  const ScratchDir dir(ScratchDir::kWorkingDirectory);
  WriteFile("poll.cfg",
            "nodrop\r\n1\r\n\r\n38400\r\n\r\n\r\n\r\npoll\r\ntab.ans\r\ntab.txt\r\nlog.ans\r\nlog.txt\r\nTitle\r\n\r\n"
            "Yes\r\nNo\r\n");
  WriteFile("poll.log", Records({1, 2, 1}));
  WriteFile("poll.tab", "");
  SimClock clock;
  testing::internal::CaptureStderr();
  // Damage does not stop the rebuild: it is told and the reports are still made.
  EXPECT_TRUE(RebuildReports("poll.cfg", clock, ""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pollwick: tally file poll.tab: its counts add up to 0, but voter file poll.log holds 3 records\n");
  // The log report is made from the voter records, so the third voter is in it although the tally
  // is empty.
  EXPECT_NE(ReadFile("log.txt").find("Voter 3"), std::string::npos);
  EXPECT_EQ(ReadFile("poll.tab"), "");
}

}  // namespace
}  // namespace pollwick
