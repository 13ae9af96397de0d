// Callers on a serial line (a pty here) vote from each of the three drop-file
// kinds; the bytes each caller receives are fixed by the door's rules, so they
// are compared whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

std::string Locate(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// Types digits at the numbered prompt, each one once the previous has been
// echoed, then Enter.
void TypeNumber(DoorProcess& door, const std::string& digits) {
  PumpFor(kPromptSettle);
  for (const char digit : digits) {
    door.caller().Send(std::string(1, digit));
    ASSERT_TRUE(door.WaitForCaller(std::string(1, digit)));
  }
  door.caller().Send("\r");
}

TEST(RemoteVote, PlainDoorSysCallerVotesAtTheNumberedPrompt) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Message bases",  "Door games",  "File areas",  "Echomail networks", "ANSI art galleries",
                  "Friendly sysop", "Online chat", "Fast modems", "Bulletins",         "Many nodes, no waits"};
  // The longest choice has 20 characters: entries of 22, so the menu column is
  // ceil((80 - 24) / 2) - 1 = 27.
  constexpr std::size_t kMenuColumn = 27;
  const std::vector<std::string> screen{"=== POLL OF THE MONTH ===", "Pick one of the ten below.", "----"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield, USA", false));
  dir.WriteLines("poll.asc", screen);
  dir.WriteLines("poll.ans", {"\x1b[1;33;40mThe ANSI screen, not for this caller"});
  // An earlier vote, and a tally that holds one count more than the poll has
  // choices: that count is never touched.
  const Vote earlier{"Early Bird", "12-01-1998", 5};
  dir.Write(poll.VoterFile(), VoterFileBytes({earlier}));
  dir.Write(poll.TallyFile(), TallyBytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 7}));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  // 0, 11 and an empty entry bring the list back; 05 is a vote for 5.
  for (const std::string entry : {"0", "11", "", "05"}) {
    ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    TypeNumber(door, entry);
  }
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);

  std::string expected = "\x0c\x0c" + CrLfLines(screen);
  expected += "\r\n\r\n\r\n\r\n";  // the screen left the cursor on row 4; the list starts on row 8
  const std::string list = PlainList(poll, kMenuColumn);
  // A list shown again starts on a fresh line, in the columns of the first.
  expected += list + "0\r\n" + list + "11\r\n" + list + "\r\n" + list + "05";
  expected += "\r\n\r\n" + Spaces(29) + "Thank you for voting!";
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));
  EXPECT_EQ(door.caller().Received().find('\x1b'), std::string::npos) << "an ESC byte reached a caller without ANSI";

  // The earlier vote, then John Q. Public's for 5 today; the tally holds
  // 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 7.
  ExpectPollFiles(dir, poll, "remote_vote_door_sys_plain");
  EXPECT_FALSE(dir.Exists("error.log"));
  // The count beyond the choices has no voter on file: the sysop hears of it.
  EXPECT_EQ(door.Stderr(),
            "pollwick: tally file poll.tab: its counts add up to 8, but voter file poll.log holds 1 record\n");
}

TEST(RemoteVote, AnsiDorInfoCallerMovesTheHighlightWithCursorKeys) {
  ScratchDir dir;
  PollSetup poll;
  poll.drop_file = "DORINFO1.DEF";
  poll.drop_kind = "2";
  poll.footer = "";
  poll.choices = {"Yes", "No", "Only on weekends"};
  // Entries of up to 18 characters: the menu column is ceil((80 - 20) / 2) - 1 = 29.
  constexpr int kLeft = 29;
  constexpr std::size_t kWidth = 18;
  const std::vector<std::string> screen{"\x1b[1;33;40m=== POLL OF THE MONTH ===",
                                        "\x1b[0;37;40mDo you call on weekdays?"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DORINFO1.DEF", DorInfoLines("mary-ann", "O'HARA", "Lakeside", true));
  dir.WriteLines("poll.ans", screen);
  dir.WriteLines("poll.asc", {"The plain screen, not for this caller"});

  auto fitted = [&](int item) {
    std::string entry = poll.Item(static_cast<std::size_t>(item));
    entry.resize(kWidth, ' ');
    return entry;
  };
  auto normal = [&](int item) { return Locate(7 + item, kLeft + 1) + Color(3, 0) + fitted(item); };
  auto highlighted = [&](int item) { return Locate(7 + item, kLeft + 1) + Color(0, 7) + fitted(item); };
  std::string list;
  for (int item = 1; item <= 3; ++item) {
    list += Locate(7 + item, kLeft) + Color(8, 0) + "[" + Color(3, 0) + fitted(item) + Color(8, 0) + "]";
  }

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(list + highlighted(1)));
  struct Move {
    const char* key;
    int from;
    int to;
  };
  // Each key is sent once the previous repaint has arrived: two keys read in
  // one poll would count as neither.
  const Move moves[] = {
      {"\x1b[A", 1, 3},   // up from the first entry wraps to the last
      {"\x1b[B", 3, 1},   // down from the last wraps to the first
      {"\x1b[1B", 1, 2},  // the cursor-down sequence with its count
      {"2", 2, 3},        // the digit keys of a numeric keypad
      {"8", 3, 2},
  };
  std::string expected =
      "\x1b[0m" + std::string(kAnsiClear) + std::string(kAnsiClear) + CrLfLines(screen) + list + highlighted(1);
  for (const Move& move : moves) {
    door.caller().Send(move.key);
    const std::string repaint = normal(move.from) + highlighted(move.to);
    ASSERT_TRUE(door.WaitForCaller(repaint)) << "after " << Printable(move.key);
    expected += repaint;
  }
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);

  // The door ends with the caller's terminal in its normal colours.
  expected += Locate(21, 30) + Color(14, 0) + "Thank you for voting!" + "\x1b[0m";
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));
  // The name is recased after first and last name are joined: "Mary-ann
  // O'hara" voted for 2 today.
  ExpectPollFiles(dir, poll, "remote_vote_dorinfo_ansi");
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()));
}

TEST(RemoteVote, ChainTxtCallerVotesWithoutBallotScreens) {
  ScratchDir dir;
  PollSetup poll;
  poll.drop_file = "CHAIN.TXT";
  poll.drop_kind = "3";
  poll.choices = {"Yes", "No"};
  // Entries of 5 characters: the menu column is ceil((80 - 7) / 2) - 1 = 36.
  constexpr std::size_t kMenuColumn = 36;
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("CHAIN.TXT", ChainTxtLines("jane q. public", false));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  TypeNumber(door, "2");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);

  // Without a ballot screen nothing clears the start-up's screen; the list
  // still starts on row 8.
  const std::string expected = "\x0c" + std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n") + PlainList(poll, kMenuColumn) +
                               "2\r\n\r\n" + Spaces(29) + "Thank you for voting!";
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));
  // "Jane Q. Public" voted for 2 today.
  ExpectPollFiles(dir, poll, "remote_vote_chain_txt");
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

}  // namespace
}  // namespace pollwick::process_testing
