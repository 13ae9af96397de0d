/*
 * Plays keys into the choice list on a simulated door and checks both the entry chosen and the
 * bytes the caller receives. The fixture feeds one string of keys each time the door waits, so a
 * case decides how keys are split between reads. A table of moves covers wrapping, the various
 * forms of arrows and Enter, and keys that arrive together or in pieces. Two further tests compare
 * the output itself, for the first drawing and for a single move.
 */
#include "booth/caller/choice_list.h"

#include <gtest/gtest.h>

#include <deque>

#include "door/ansi/ansi_builders.h"
#include "tests/support/case_name.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using namespace std::string_literals;
using test_support::SimDoorTest;

class ChoiceListTest : public SimDoorTest {
 protected:
  // The list draws with cursor positions and colours, so ANSI is switched on for each test here.
  ChoiceListTest() {
    GrantMinutes(60);
    door.caller.AnsiEnabled = true;
  }

  // Runs the list with the caller's and the sysop's keys, one per poll;
  // "L:" marks a key of the local keyboard.
  std::int16_t Run(const std::vector<std::string>& entries, std::vector<std::string> keys, std::int16_t selection = 1) {
    SimCommChannel& caller = MakeRemote();
    std::deque<std::string> queue(keys.begin(), keys.end());
    // Hands over the next string at each wait. If the keys run out before the list returns, the
    // test fails here. The function refers to Run's locals, so it serves only while Run is
    // running.
    platform.on_wait = [&] {
      ASSERT_FALSE(queue.empty()) << "the list did not end";
      const std::string key = queue.front();
      queue.pop_front();
      // The two characters of the mark are cut off before the key is pressed.
      if (key.rfind("L:", 0) == 0) {
        platform.keyboard().Press(key.substr(2));
      } else {
        caller.Send(key);
      }
    };
    // The list stands at row 8, column 28, and the positions expected in the tests follow from
    // that.
    const std::int16_t chosen = ChoiceListViewer(door, entries, ChoiceListStyle{}, selection, 8, 28);
    // The return value and the selection passed by reference must agree, which each case run
    // through here checks as well.
    EXPECT_EQ(chosen, selection);
    return chosen;
  }
  std::string Received() { return platform.caller()->Received(); }
};

std::string Locate(int row, int column) {
  return AnsiLocate(true, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
}

// The widest entry, " Maybe ", has 7 characters, so the others are padded to 7. With "[" in column
// 28 the text fills columns 29 to 35 and "]" falls in column 36 on each row.
TEST_F(ChoiceListTest, DrawsTheWholeListInOneWriteThenHighlightsTheSelection) {
  Run({" Yes ", " No ", " Maybe "}, {"\r"});
  const std::string bracket = "\x1b[1;30;40m";
  const std::string item = "\x1b[0;36;40m";
  const std::string expected_list = Locate(8, 28) + bracket + "[" + item + " Yes   " + bracket + "]" + Locate(9, 28) +
                                    bracket + "[" + item + " No    " + bracket + "]" + Locate(10, 28) + bracket + "[" +
                                    item + " Maybe " + bracket + "]";
  EXPECT_EQ(Received(), expected_list + Locate(8, 29) + "\x1b[0;30;47m Yes   ");
  // Brackets line up whatever the entry's length.
  EXPECT_EQ(door.console().At(8, 36).glyph, ']');
  EXPECT_EQ(door.console().At(10, 36).glyph, ']');
  // The console's attribute for black on light grey, the highlight's colours.
  EXPECT_EQ(door.console().At(8, 29).attribute, 0x70);
}

// A case starts with entry start highlighted and must end on expected. Each string in keys is one
// read, which may hold several keys or part of one.
struct MoveCase {
  const char* name;
  std::vector<std::string> entries;
  std::int16_t start;
  std::vector<std::string> keys;
  std::int16_t expected;
};

// Lets GoogleTest show a case by its name rather than by its raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class ChoiceListMoves : public ChoiceListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ChoiceListMoves, MovesAndWraps) {
  const MoveCase& c = GetParam();
  EXPECT_EQ(Run(c.entries, c.keys, c.start), c.expected) << c.name;
}

const std::vector<std::string> kTwo{" A ", " B "};
const std::vector<std::string> kFour{" A ", " B ", " C ", " D "};

// In the burst case, 22 moves from 1 to 3, 8 goes back to 2, and two arrows down reach 4. In the
// last case the 2 behind Enter must have no effect, or the answer would be 3. Strings with a NUL
// inside need the s suffix, as a plain literal would be cut off at the NUL when made into a
// string.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceListMoves,
    ::testing::Values(MoveCase{"down wraps to the first", kTwo, 2, {"\x1b[B", "\r"}, 1},
                      MoveCase{"up wraps to the last", kTwo, 1, {"\x1b[A", "\r"}, 2},
                      MoveCase{"selection 0 counts as 1", kFour, 0, {"\r"}, 1},
                      MoveCase{"digit keys 2 and 8", kFour, 1, {"2", "2", "8", "\r"}, 2},
                      MoveCase{"explicit count of one", kFour, 1, {"\x1b[1B", "\x1b[1B", "\x1b[1A", "\r"}, 2},
                      MoveCase{"application-mode arrows", kFour, 1, {"\x1bOB", "\x1bOB", "\x1bOA", "\r"}, 2},
                      MoveCase{"Enter sent as a lone LF", kFour, 1, {"2", "\n"}, 2},
                      MoveCase{"local arrow keys", kFour, 1, {"L:\0\x50"s, "L:\0\x50"s, "L:\0\x48"s, "L:\r"}, 2},
                      MoveCase{"other keys change nothing", kFour, 1, {"x", "\x1b", "5", "\x1b[C", "\r"}, 1},
                      MoveCase{"a burst is taken key by key", kFour, 1, {"22", "8\x1b[B\x1b[B", "\r"}, 4},
                      MoveCase{"two arrows and Enter in one read", kFour, 1, {"\x1b[B\x1b[B\r"}, 3},
                      MoveCase{"arrow cut between reads", kFour, 1, {"\x1b[", "B", "\r"}, 2},
                      MoveCase{"one entry stays selected", {" Only "}, 1, {"\x1b[A", "2", "\r"}, 1},
                      MoveCase{"Enter sent as CR LF", kFour, 1, {"2", "\r\n"}, 2},
                      MoveCase{"Enter sent as CR NUL", kFour, 1, {"2", "\r\0"s}, 2},
                      MoveCase{"Enter ends the list before the keys behind it", kFour, 1, {"2\r2"}, 2}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

// One move down from entry 1 must end the output with entry 1 in normal colours on row 8, then
// entry 2 highlighted on row 9. Both start in column 29, just inside the bracket.
TEST_F(ChoiceListTest, EachMoveRepaintsOnlyTheTwoEntriesConcerned) {
  Run(kFour, {"2", "\r"});
  const std::string tail = Locate(8, 29) + "\x1b[0;36;40m A " + Locate(9, 29) + "\x1b[0;30;47m B ";
  const std::string received = Received();
  EXPECT_EQ(received.substr(received.size() - tail.size()), tail);
}

}  // namespace
}  // namespace pollwick
