// pollwick --new as a sysop uses it: in an empty directory it writes the
// configuration and both ballot screens and nothing else, and a caller can
// vote in the new poll at once; over existing files or with bad arguments it
// refuses, naming why, and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/cp437.h"
#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

// The whole directory listing is compared with this vector, so an extra file fails the test just
// as a missing one does. The comparison goes by position, which is why the names stand in
// ascending order.
const std::vector<std::string> kNewPollFiles{"fav.ans", "fav.asc", "fav.cfg"};
// The order is base name, title, then the choices. The é is there to tell the encodings apart: two
// bytes in UTF-8, one in code page 437. Coffee must stay second, as the vote test picks it with 2
// or with one arrow down.
const std::vector<std::string> kNewPoll{"--new", "fav", "Favourite café?", "Tea", "Coffee", "Water"};

// Runs the door to its end without a sysop terminal and returns its exit code. The pumping after
// the exit collects what is still on its way, so the text read from Stderr() is complete.
int RunNew(const ScratchDir& dir, const std::vector<std::string>& args, std::string* stderr_text = nullptr) {
  DoorProcess door(dir, {.args = args, .sysop_pty = false});
  const int code = door.WaitExit();
  PumpUntilQuiet();
  if (stderr_text != nullptr) *stderr_text = door.Stderr();
  return code;
}

// The caller's bytes are code page 437; the test's terminal reads UTF-8.
std::string Cp437AsUtf8(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0x82 is negative and would pass the test below as
    // ASCII; the cast keeps it at 130.
    const auto byte = static_cast<unsigned char>(ch);
    // ASCII goes through untouched, so escape sequences and line ends still steer the emulator.
    if (byte < 0x80) {
      out += ch;
    } else {
      out += Cp437ToUtf8(byte);
    }
  }
  return out;
}

TEST(NewPoll, WritesThreeFilesThatTheDoorRuns) {
  ScratchDir dir;
  ASSERT_EQ(RunNew(dir, kNewPoll), 0);
  EXPECT_EQ(dir.Names(), kNewPollFiles);
  // A title beyond ASCII: the configuration and the plain screen in UTF-8,
  // the ANSI screen in code page 437.
  EXPECT_EQ(dir.Read("fav.cfg").value_or(""),
            CrLfLines({"DOOR.SYS", "1", "4", "38400", "", "", "", "fav", "fav-tally.ans", "fav-tally.txt",
                       "fav-log.ans", "fav-log.txt", "Favourite caf\xC3\xA9?", "", "Tea", "Coffee", "Water"}));
  EXPECT_NE(dir.Read("fav.asc").value_or("").find("|  Favourite caf\xC3\xA9?  |"), std::string::npos);
  EXPECT_NE(dir.Read("fav.ans").value_or("").find("Favourite caf\x82?"), std::string::npos);
  for (const char* screen : {"fav.asc", "fav.ans"}) {
    const std::string bytes = dir.Read(screen).value_or("");
    // Seven line ends fill rows 1 to 7, which puts the first choice on row 8, where the vote test
    // looks for it.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 7) << screen;
    EXPECT_TRUE(bytes.ends_with("\r\n")) << screen;
  }
}

// Texts of plain ASCII keep every file in plain ASCII.
TEST(NewPoll, AsciiTextsWriteAsciiFiles) {
  ScratchDir dir;
  ASSERT_EQ(RunNew(dir, {"--new", "plain", "Best day?", "Monday", "Friday"}), 0);
  for (const char* name : {"plain.cfg", "plain.asc"}) {
    const std::string bytes = dir.Read(name).value_or("");
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << name;
  }
}

struct Voter {
  const char* label;
  bool ansi;
  std::string ready;  // the caller is at the ballot
  std::string keys;   // the vote for Coffee
};

void PrintTo(const Voter& v, std::ostream* out) { *out << v.label; }

class NewPollVote : public ::testing::TestWithParam<Voter> {};

// The poll that --new wrote is run as it stands, with only a drop file added. What the caller
// received is replayed on an emulated screen to check the layout, then the vote is sent and the
// files it left are read.
TEST_P(NewPollVote, TakesTheCallersVote) {
  const Voter& v = GetParam();
  ScratchDir dir;
  ASSERT_EQ(RunNew(dir, kNewPoll), 0);
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", v.ansi));
  DoorProcess door(dir, {.args = {"fav.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(v.ready));
  // The ready text alone does not prove that everything has arrived; the replay below needs all of
  // it.
  PumpUntilQuiet();
  vterm_testing::Emulator terminal(25, 80, vterm_testing::Decoding::kUtf8, vterm_testing::FormFeed::kClearsScreen);
  terminal.Play(Cp437AsUtf8(door.caller().Received()));
  std::string rule;  // the title's 15 characters and two blanks each side
  // Appended piece by piece because ═ is three bytes in UTF-8, which a std::string fill of one
  // char cannot repeat.
  for (int i = 0; i < 19; ++i) rule += v.ansi ? "═" : "-";
  const std::string frame_top = v.ansi ? "╔" + rule + "╗" : "+" + rule + "+";
  const std::string title_row = v.ansi ? "║  Favourite café?  ║" : "|  Favourite café?  |";
  EXPECT_EQ(terminal.RowText(1), "");
  // The frame is 21 columns wide, 19 and two corners; centred in 80 that leaves 59, so 29 blanks
  // go on the left.
  EXPECT_EQ(terminal.RowText(2), std::string(29, ' ') + frame_top);
  EXPECT_EQ(terminal.RowText(3), std::string(29, ' ') + title_row);
  EXPECT_NE(terminal.RowText(6).find(v.ansi ? "arrow keys" : "Type the number"), std::string::npos);
  EXPECT_EQ(terminal.RowText(7), "");
  EXPECT_NE(terminal.RowText(8).find(v.ansi ? " Tea " : "1)  Tea"), std::string::npos) << terminal.RowText(8);
  if (v.ansi) {
    // Column 30 is the frame's top left corner, just after the 29 blanks.
    const VTermScreenCell frame = terminal.CellAt(2, 30);
    EXPECT_TRUE(VTERM_COLOR_IS_INDEXED(&frame.bg) && frame.bg.indexed.idx == 4) << "the frame stands on blue";
  }
  door.caller().Send(v.keys);
  EXPECT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  const std::vector<Vote> votes = ParseVoterFile(dir.Read("fav.log").value_or(""));
  ASSERT_EQ(votes.size(), 1u);
  // The drop file says JANE DOE; the record holds the name with only its initials in capitals.
  EXPECT_EQ(votes[0].name, "Jane Doe");
  EXPECT_EQ(votes[0].choice, 2);
  EXPECT_EQ(dir.Read("fav.tab"), TallyBytes({0, 1, 0}));
  // --new wrote neither of these, so they come from the door's own run.
  EXPECT_TRUE(dir.Exists("fav-tally.txt") && dir.Exists("fav-log.ans"));
}

INSTANTIATE_TEST_SUITE_P(Callers, NewPollVote,
                         ::testing::Values(Voter{"Plain", false, "Select a Number: ", "2\r"},
                                           Voter{"Ansi", true, "\x1b[0;30;47m Tea ", "\x1b[B\r"}),
                         [](const auto& test) { return std::string(test.param.label); });

struct Refusal {
  const char* label;
  std::vector<std::string> there_before;  // files the directory holds first
  std::vector<std::string> args;          // after --new
  std::string says;                       // a piece of the one line for the sysop
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.label; }

// Valid arguments, so in the cases that use them only the file already there can cause the
// refusal. Defined before kRefusals, which copies it while being initialised.
const std::vector<std::string> kTwoChoices{"fav", "Tea or coffee?", "Tea", "Coffee"};

// Existing names count whatever their case, and the message gives the name as the directory has
// it. The choice counts sit just outside the limits of 2 and 10.
const Refusal kRefusals[] = {
    {"ConfigurationThere", {"fav.cfg"}, kTwoChoices, "fav.cfg already exists in "},
    {"ScreenThereInOtherCase", {"FAV.ASC"}, kTwoChoices, "FAV.ASC already exists in "},
    {"VotesThere", {"fav.log"}, kTwoChoices, "fav.log already exists in "},
    {"BaseNameWithExtension", {}, {"fav.poll", "T", "a", "b"}, "base name \"fav.poll\": a base name holds only"},
    {"BaseNameWithDirectory", {}, {"polls/fav", "T", "a", "b"}, "base name \"polls/fav\""},
    {"EmptyBaseName", {}, {"", "T", "a", "b"}, "no base name given"},
    {"NoArguments", {}, {}, "no base name given"},
    {"OneChoice", {}, {"fav", "T", "a"}, "1 choice given, a poll has 2 to 10"},
    {"ElevenChoices", {}, {"fav", "T", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "11 choices given"},
    {"EmptyChoice", {}, {"fav", "T", "a", "", "c"}, "choice 2 is empty"},
};

class NewPollRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(NewPollRefusal, WritesNothing) {
  const Refusal& r = GetParam();
  ScratchDir dir;
  for (const std::string& name : r.there_before) dir.Write(name, "before");
  std::vector<std::string> args{"--new"};
  args.insert(args.end(), r.args.begin(), r.args.end());
  std::string said;
  EXPECT_EQ(RunNew(dir, args, &said), 10);
  EXPECT_TRUE(said.starts_with("pollwick: --new: ") && said.ends_with("\n")) << said;
  // Together with the check for a final line end, a count of one proves the message is a single
  // line.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(r.says), std::string::npos) << said;
  // Names() is compared in sorted order; for cases with no earlier files the directory must still
  // be empty.
  std::vector<std::string> before = r.there_before;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(dir.Names(), before);
  for (const std::string& name : r.there_before) EXPECT_EQ(dir.Read(name), "before") << name;
}

INSTANTIATE_TEST_SUITE_P(Arguments, NewPollRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick::process_testing
