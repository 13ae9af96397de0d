/*
 * Checks the drop-file readers by writing small files with known lines, reading them into a caller
 * record and comparing its fields with values worked out by hand. Most tests start from a base set
 * of lines for one kind, change one or a few lines per table row and pass the result through the
 * fixture's Read and Check. The record under test is the door's own, shared through the fixture,
 * so it is reset before a fresh read. DOOR32.SYS results also depend on the environment variable
 * POLLWICK_COM1, which those tests must fix before they read. Short files, notes for the sysop and
 * name casing have tests of their own.
 */
#include "door/startup/drop_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/base/fatal_error.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;
using test_support::WriteFile;

using LineValues = std::map<int, std::string>;

// Where a caller is from when the drop file does not say.
constexpr const char* kUnknown = "(from parts unknown)";

// count lines "line n", with the given ones replaced, ended by CR LF.
std::string DropFileText(int count, const LineValues& values, bool last_line_ended = true) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const auto value = values.find(n);
    text += value != values.end() ? value->second : "line " + std::to_string(n);
    // With last_line_ended false only the final CR LF is left off, which makes a file whose last
    // line runs to the end of the data. That line must still count toward the kind's number of
    // lines.
    if (n < count || last_line_ended) text += "\r\n";
  }
  return text;
}

// The fields compared by Check. SocketHandle and NodeNumber are not among them, since they matter
// to some kinds only; the tests concerned compare them separately.
struct Expected {
  std::string UserName;
  std::string Location;
  std::string ConnectText;
  bool AnsiEnabled;
  std::string CommDevice;
  std::int16_t CommPort;
  std::int16_t MinutesLeft;
};

// Gives the tests one way to read a file, one to catch its failure text and one to compare the
// result. Read goes through ReadDropFile, so the choice of reader by kind is exercised along with
// the reader.
class DropFileTest : public SimDoorTest {
 protected:
  // Reads a fresh drop file of the kind into a caller that has not been filled.
  CallerInfo Read(std::int16_t kind, const std::string& text) {
    // The file is written as DROP.TXT but the record names it drop.txt; the failure texts and
    // notes expected further down carry the record's spelling.
    WriteFile("DROP.TXT", text);
    // The reset is needed because the readers do not assign every field: AnsiEnabled is set to
    // true but not back to false, and CHAIN.TXT leaves NodeNumber alone. Without it a value from
    // the row before could make a wrong result pass.
    door.caller = CallerInfo{};
    door.caller.DropFilePath = "drop.txt";
    door.caller.DropFileKind = kind;
    ReadDropFile(door.caller);
    return door.caller;
  }
  // Turns a DoorFailure into its text so a test can compare the whole message. A read that
  // succeeds gives "no failure", which matches no expected message, and another kind of exception
  // passes through and fails the test.
  std::string FailureOf(std::int16_t kind, const std::string& text) {
    try {
      Read(kind, text);
    } catch (const DoorFailure& failure) {
      return failure.what();
    }
    return "no failure";
  }
  // Uses EXPECT rather than ASSERT, so one wrong field does not hide the others, and the label
  // tells which table row was at fault.
  static void Check(const CallerInfo& caller, const Expected& expected, const std::string& label) {
    EXPECT_EQ(caller.UserName, expected.UserName) << label;
    EXPECT_EQ(caller.Location, expected.Location) << label;
    EXPECT_EQ(caller.ConnectText, expected.ConnectText) << label;
    EXPECT_EQ(caller.AnsiEnabled, expected.AnsiEnabled) << label;
    EXPECT_EQ(caller.CommDevice, expected.CommDevice) << label;
    EXPECT_EQ(caller.CommPort, expected.CommPort) << label;
    EXPECT_EQ(caller.MinutesLeft, expected.MinutesLeft) << label;
  }
};

// One table row: the lines that differ from the test's base and the full result expected. Empty
// changes mean the base itself.
struct FieldCase {
  const char* label;
  LineValues changes;
  Expected expected;
};

TEST_F(DropFileTest, DoorSysLines) {
  const LineValues base = {{1, "COM2:"}, {2, "14400"}, {10, "JOHN Q. PUBLIC"}, {11, "Springfield, IL"}, {19, "61"},
                           {20, "GR"},   {38, "Y"}};
  const FieldCase cases[] = {
      {"typical", {}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, 60}},
      {"local logon",
       {{1, "COM0:"}, {2, "0"}, {38, "N"}},
       {"John Q. Public", "Springfield, IL", "(LOCAL)", true, "COM0:", 0, 60}},
      {"error correction wins over local",
       {{2, "0"}},
       {"John Q. Public", "Springfield, IL", "(0E)", true, "COM2:", 2, 60}},
      {"small y is not Y", {{38, "y"}}, {"John Q. Public", "Springfield, IL", "(14400)", true, "COM2:", 2, 60}},
      {"gr is not GR", {{20, "gr"}}, {"John Q. Public", "Springfield, IL", "(14400E)", false, "COM2:", 2, 60}},
      {"NG", {{20, "NG"}}, {"John Q. Public", "Springfield, IL", "(14400E)", false, "COM2:", 2, 60}},
      {"GR with a blank", {{20, "GR "}}, {"John Q. Public", "Springfield, IL", "(14400E)", false, "COM2:", 2, 60}},
      {"no colon", {{1, "COM1"}}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM1", 1, 60}},
      {"empty port", {{1, ""}}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "", 0, 60}},
      {"empty name", {{10, ""}}, {"", "Springfield, IL", "(14400E)", true, "COM2:", 2, 60}},
      {"1 minute", {{19, "1"}}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, 0}},
      {"0 minutes", {{19, "0"}}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, -1}},
      {"minutes not a number", {{19, "lots"}}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, -1}},
      {"20000 minutes", {{19, "20000"}}, {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, 9999}},
      {"99999999 minutes",
       {{19, "99999999"}},
       {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, 9999}},
      {"-99999999 minutes clamped, not wrapped",
       {{19, "-99999999"}},
       {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, -32768}},
      {"half minute rounds to even",
       {{19, "61.5"}},
       {"John Q. Public", "Springfield, IL", "(14400E)", true, "COM2:", 2, 60}},
      {"control bytes in the caller's texts become ?",
       {{2, "14400\x1b"}, {10, std::string("JOHN\x1b[31mQ\0\bPUBLIC", 18)}, {11, "Spring\tfield\x7f"}},
       {"John?[31mq??public", "Spring?field?", "(14400?E)", true, "COM2:", 2, 60}},
  };
  for (const FieldCase& c : cases) {
    // A fresh copy for each row keeps one row's changes from reaching the next.
    LineValues values = base;
    for (const auto& [line, value] : c.changes) values[line] = value;
    Check(Read(1, DropFileText(52, values)), c.expected, c.label);
  }
}

TEST_F(DropFileTest, DoorSysWithoutFinalLineEndLongerFilesAndLinuxLineEnds) {
  const LineValues values = {{1, "COM1:"}, {2, "2400"}, {10, "JANE DOE"}, {11, "Here"}, {19, "30"}, {52, "last"}};
  const Expected expected{"Jane Doe", "Here", "(2400)", false, "COM1:", 1, 29};
  Check(Read(1, DropFileText(52, values, false)), expected, "no final line end");
  Check(Read(1, DropFileText(60, values)), expected, "60 lines");
  std::string linux_text = DropFileText(52, values);
  std::erase(linux_text, '\r');
  Check(Read(1, linux_text), expected, "LF line ends");
}

TEST_F(DropFileTest, DorInfoLines) {
  const LineValues base = {{4, "COM2"}, {5, "19200 BAUD-R,N,8,1"}, {7, "JOHN"}, {8, "SMITH"}, {9, "Anytown"}, {10, "1"},
                           {12, "45"}};
  const FieldCase cases[] = {
      {"typical", {}, {"John Smith", "Anytown", "(19200E)", true, "COM2:", 2, 44}},
      {"local", {{4, "COM0"}, {5, "0 BAUD,N,8,1"}}, {"John Smith", "Anytown", "(LOCAL)", true, "COM0:", 0, 44}},
      {"plain link", {{5, "2400 BAUD,N,8,1"}}, {"John Smith", "Anytown", "(2400)", true, "COM2:", 2, 44}},
      {"speed alone", {{5, "9600"}}, {"John Smith", "Anytown", "(9600)", true, "COM2:", 2, 44}},
      {"-R on a local speed", {{5, "0 BAUD-R"}}, {"John Smith", "Anytown", "(0E)", true, "COM2:", 2, 44}},
      {"names joined, then recased",
       {{7, "mary-ann"}, {8, "o'hara"}},
       {"Mary-ann O'hara", "Anytown", "(19200E)", true, "COM2:", 2, 44}},
      {"no ANSI", {{10, "0"}}, {"John Smith", "Anytown", "(19200E)", false, "COM2:", 2, 44}},
      {"1 with a blank", {{10, "1 "}}, {"John Smith", "Anytown", "(19200E)", false, "COM2:", 2, 44}},
      {"0 minutes", {{12, "0"}}, {"John Smith", "Anytown", "(19200E)", true, "COM2:", 2, -1}},
      {"20000 minutes", {{12, "20000"}}, {"John Smith", "Anytown", "(19200E)", true, "COM2:", 2, 9999}},
      {"control bytes in the caller's texts become ?",
       {{5, "19200\x01 BAUD-R"}, {7, "JO\x1bHN"}, {8, std::string("SM\0ITH", 6)}, {9, "Any\atown"}},
       {"Jo?hn Sm?ith", "Any?town", "(19200?E)", true, "COM2:", 2, 44}},
  };
  for (const FieldCase& c : cases) {
    LineValues values = base;
    for (const auto& [line, value] : c.changes) values[line] = value;
    Check(Read(2, DropFileText(12, values)), c.expected, c.label);
  }
  // Lines after the twelfth are never read.
  Check(Read(2, DropFileText(12, base, false) + "\x1a garbage"), cases[0].expected, "trailing bytes");
}

TEST_F(DropFileTest, ChainTxtLines) {
  const LineValues base = {{3, "JOHN Q. PUBLIC"}, {14, "1"}, {16, "3599"}, {20, "14400"}, {21, "1"}};
  const FieldCase cases[] = {
      {"typical", {}, {"John Q. Public", kUnknown, "(14400)", true, "COM1:", 1, 58}},
      {"60 seconds", {{16, "60"}}, {"John Q. Public", kUnknown, "(14400)", true, "COM1:", 1, 0}},
      {"59 seconds", {{16, "59"}}, {"John Q. Public", kUnknown, "(14400)", true, "COM1:", 1, -1}},
      {"-61 seconds cut towards zero", {{16, "-61"}}, {"John Q. Public", kUnknown, "(14400)", true, "COM1:", 1, -2}},
      {"a day of seconds", {{16, "999999999"}}, {"John Q. Public", kUnknown, "(14400)", true, "COM1:", 1, 9999}},
      {"local speed", {{20, "0"}, {21, "0"}}, {"John Q. Public", kUnknown, "(LOCAL)", true, "COM0:", 0, 58}},
      {"empty speed", {{20, ""}}, {"John Q. Public", kUnknown, "(LOCAL)", true, "COM1:", 1, 58}},
      {"speed kept as written", {{20, "2400 baud"}}, {"John Q. Public", kUnknown, "(2400 baud)", true, "COM1:", 1, 58}},
      {"no ANSI", {{14, "0"}}, {"John Q. Public", kUnknown, "(14400)", false, "COM1:", 1, 58}},
      {"port not a number", {{21, ""}}, {"John Q. Public", kUnknown, "(14400)", true, "COM:", 0, 58}},
      {"control bytes in the caller's texts become ?",
       {{3, "JOHN\bQ"}, {20, "14400\x1b[0m"}},
       {"John?q", kUnknown, "(14400?[0m)", true, "COM1:", 1, 58}},
  };
  for (const FieldCase& c : cases) {
    LineValues values = base;
    for (const auto& [line, value] : c.changes) values[line] = value;
    Check(Read(3, DropFileText(32, values)), c.expected, c.label);
  }
}

// POLLWICK_COM1 as a test sets it, restored afterwards.
class ComOneVariable {
 public:
  // Passing null removes the variable, while "" sets it to an empty value; the local-logon test
  // needs the two kept apart. The old value is copied into a string first, because the pointer
  // from getenv may not outlive the change.
  explicit ComOneVariable(const char* value) {
    if (const char* old = std::getenv(kName)) saved_ = old;
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
  }
  // An optional tells a variable that was not set from one that was set but empty, so either state
  // is put back as it was. This also runs when a test ends early.
  ~ComOneVariable() {
    if (saved_) {
      setenv(kName, saved_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  // A copy would restore the variable a second time, perhaps in the middle of another object's
  // scope.
  ComOneVariable(const ComOneVariable&) = delete;
  ComOneVariable& operator=(const ComOneVariable&) = delete;

 private:
  static constexpr const char* kName = "POLLWICK_COM1";
  std::optional<std::string> saved_;
};

// Comm type 0 is a local logon only while no line is named for port 1, so the variable is removed
// first; a value in the developer's own environment would turn the COM0: rows into COM1:.
TEST_F(DropFileTest, Door32SysLines) {
  const ComOneVariable no_line_named(nullptr);
  const LineValues base = {{1, "2"},      {2, "7"},
                           {3, "115200"}, {4, "Pollwick Test BBS"},
                           {5, "12"},     {6, "JOHN Q. PUBLIC"},
                           {7, "jqp"},    {8, "30"},
                           {9, "61"},     {10, "1"},
                           {11, "3"}};
  struct Door32Case {
    const char* label;
    LineValues changes;
    Expected expected;
    std::int32_t socket;
  };
  const Door32Case cases[] = {
      {"telnet socket", {}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 60}, 7},
      {"serial line", {{1, "1"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 60}, -1},
      {"local logon", {{1, "0"}, {3, "0"}}, {"John Q. Public", kUnknown, "(LOCAL)", true, "COM0:", 0, 60}, -1},
      {"local logon with a speed", {{1, "0"}}, {"John Q. Public", kUnknown, "(LOCAL)", true, "COM0:", 0, 60}, -1},
      {"speed 0 on a socket", {{3, "0"}}, {"John Q. Public", kUnknown, "(LOCAL)", true, "COM1:", 1, 60}, 7},
      {"real name, not the alias",
       {{6, "mary-ann o'hara"}},
       {"Mary-ann O'hara", kUnknown, "(115200)", true, "COM1:", 1, 60},
       7},
      {"emulation 0 is ASCII", {{10, "0"}}, {"John Q. Public", kUnknown, "(115200)", false, "COM1:", 1, 60}, 7},
      {"emulation 2 is ANSI", {{10, "2"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 60}, 7},
      {"emulation unreadable", {{10, "ANSI"}}, {"John Q. Public", kUnknown, "(115200)", false, "COM1:", 1, 60}, 7},
      {"1 minute", {{9, "1"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 0}, 7},
      {"0 minutes", {{9, "0"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, -1}, 7},
      {"negative minutes", {{9, "-1"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, -2}, 7},
      {"placeholder minutes", {{9, "N/A"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 59}, 7},
      {"empty minutes", {{9, ""}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 59}, 7},
      {"20000 minutes", {{9, "20000"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 9999}, 7},
      {"handle not a number", {{2, "x"}}, {"John Q. Public", kUnknown, "(115200)", true, "COM1:", 1, 60}, 0},
      {"control bytes in the caller's texts become ?",
       {{3, "115200\x1b"}, {6, "JANE\x1b]0;x\aDOE"}},
       {"Jane?]0;x?doe", kUnknown, "(115200?)", true, "COM1:", 1, 60},
       7},
  };
  for (const Door32Case& c : cases) {
    LineValues values = base;
    for (const auto& [line, value] : c.changes) values[line] = value;
    const CallerInfo caller = Read(4, DropFileText(11, values));
    Check(caller, c.expected, c.label);
    EXPECT_EQ(caller.SocketHandle, c.socket) << c.label;
  }
}

// The time line's placeholders are told to the sysop; the node line names
// the node only as a plain number of up to four digits.
TEST_F(DropFileTest, Door32SysTimeNoteAndNodeNumber) {
  const ComOneVariable no_line_named(nullptr);
  const LineValues base = {{1, "2"}, {2, "7"}, {3, "38400"}, {6, "JANE DOE"}, {9, "30"}, {10, "1"}, {11, "3"}};
  struct NoteCase {
    std::string minutes_line;
    std::string node_line;
    std::string note;
    std::int16_t node;
  };
  const std::string line9 = "drop file drop.txt: line 9 (minutes left) holds ";
  // The node must be one to four digits and nothing else: "9999" is the largest taken, and
  // "10000", " 3" and "node 3" all give -1. The time and node columns are independent; they share
  // rows only to keep the table short.
  const NoteCase cases[] = {
      {"30", "3", "", 3},
      {"N/A", "12", line9 + "\"N/A\", no number: read as 60 minutes", 12},
      {"", "9999", line9 + "\"\", no number: read as 60 minutes", 9999},
      {"0", "10000", line9 + "\"0\": the caller is put out at once (time used up)", -1},
      {"-5", " 3", line9 + "\"-5\": the caller is put out at once (time used up)", -1},
      {"30", "node 3", "", -1},
  };
  for (const NoteCase& c : cases) {
    LineValues values = base;
    values[9] = c.minutes_line;
    values[11] = c.node_line;
    // The steps of Read are written out here because Read drops the note that ReadDropFile
    // returns.
    WriteFile("DROP.TXT", DropFileText(11, values));
    door.caller = CallerInfo{};
    door.caller.DropFilePath = "drop.txt";
    door.caller.DropFileKind = 4;
    EXPECT_EQ(ReadDropFile(door.caller), c.note) << c.minutes_line;
    EXPECT_EQ(door.caller.NodeNumber, c.node) << c.node_line;
  }
  LineValues door_sys = {{1, "COM2:"}, {4, "7"}, {19, "30"}};
  EXPECT_EQ(Read(1, DropFileText(52, door_sys)).NodeNumber, 7);
  door_sys[4] = "";
  EXPECT_EQ(Read(1, DropFileText(52, door_sys)).NodeNumber, -1);
}

// Eleven lines are enough even without a final line end, and lines past the eleventh change
// nothing. Ten lines fail, which pins the limit from below.
TEST_F(DropFileTest, Door32SysLineEndsExtraLinesAndShortFile) {
  const ComOneVariable no_line_named(nullptr);
  const LineValues values = {{1, "2"}, {2, "5"}, {3, "38400"}, {6, "JANE DOE"}, {9, "30"}, {10, "1"}};
  const Expected expected{"Jane Doe", kUnknown, "(38400)", true, "COM1:", 1, 29};
  std::string linux_text = DropFileText(11, values, false);
  std::erase(linux_text, '\r');
  Check(Read(4, linux_text), expected, "LF line ends, no final one");
  Check(Read(4, DropFileText(14, values)), expected, "14 lines");
  EXPECT_EQ(FailureOf(4, DropFileText(10, values)), "drop file drop.txt: 10 lines found, a DOOR32.SYS needs 11");
}

TEST_F(DropFileTest, Door32LocalLogonTakesTheLineTheSysopNamed) {
  const LineValues values = {{1, "0"}, {2, "0"}, {3, "38400"}, {6, "SYSOP SAM"}, {9, "30"}, {10, "1"}};
  for (const char* device : {"stdio", "/dev/ttyS3"}) {
    // Declared inside the loop, so each device name is undone before the next is set and none is
    // left for the empty-value check that follows.
    const ComOneVariable named(device);
    const CallerInfo caller = Read(4, DropFileText(11, values));
    EXPECT_EQ(caller.CommPort, 1) << device;
    EXPECT_EQ(caller.SocketHandle, -1) << device;
  }
  const ComOneVariable empty("");
  EXPECT_EQ(Read(4, DropFileText(11, values)).CommPort, 0) << "an empty POLLWICK_COM1 names nothing";
}

// Each kind is given one line fewer than it needs, and the whole message is compared, including "1
// line" in the singular. The file "one" has no line end but still counts as a line.
TEST_F(DropFileTest, ShortFileIsAFailureNamingFileLinesAndKind) {
  EXPECT_EQ(FailureOf(1, DropFileText(51, {})), "drop file drop.txt: 51 lines found, a DOOR.SYS needs 52");
  EXPECT_EQ(FailureOf(2, DropFileText(11, {})), "drop file drop.txt: 11 lines found, a DORINFO needs 12");
  EXPECT_EQ(FailureOf(3, DropFileText(31, {})), "drop file drop.txt: 31 lines found, a CHAIN.TXT needs 32");
  EXPECT_EQ(FailureOf(3, "one"), "drop file drop.txt: 1 line found, a CHAIN.TXT needs 32");
  // A Ctrl-Z ends the file wherever it stands.
  EXPECT_EQ(FailureOf(1, DropFileText(20, {}) + "\x1a" + DropFileText(40, {})),
            "drop file drop.txt: 20 lines found, a DOOR.SYS needs 52");
}

TEST_F(DropFileTest, AnsiIsOnlyEverSwitchedOnAndOtherKindsReadNothing) {
  WriteFile("DOOR.SYS", DropFileText(52, {{20, "NG"}}));
  door.caller.DropFilePath = "DOOR.SYS";
  door.caller.DropFileKind = 1;
  door.caller.AnsiEnabled = true;
  ReadDoorSys(door.caller);
  EXPECT_TRUE(door.caller.AnsiEnabled);

  door.caller = CallerInfo{};
  door.caller.DropFilePath = "DOOR.SYS";
  // The path still names a complete DOOR.SYS, so the empty fields show that kind 0 opened no
  // reader, not that the file was unusable.
  door.caller.DropFileKind = 0;
  ReadDropFile(door.caller);
  EXPECT_EQ(door.caller.UserName, "");
  EXPECT_EQ(door.caller.ConnectText, "");
}

// Each kind's level line, by the rules for numbers; a line without a number
// reads as 0 and leaves a note for the sysop.
TEST_F(DropFileTest, SecurityLevelOfEachKind) {
  struct Kind {
    std::int16_t kind;
    int lines;
    int level_line;
  };
  const Kind kinds[] = {{1, 52, 15}, {2, 12, 11}, {3, 32, 11}, {4, 11, 8}};
  struct Case {
    const char* value;
    std::int32_t level;
    bool noted;
  };
  const Case cases[] = {{"100", 100, false},     {" 20 (user)", 20, false}, {"10.5", 10, false},
                        {"99999", 65535, false}, {"-5", 0, false},          {"", 0, true},
                        {"N/A", 0, true}};
  for (const Kind& k : kinds) {
    for (const Case& c : cases) {
      const CallerInfo caller = Read(k.kind, DropFileText(k.lines, {{k.level_line, c.value}}));
      const std::string label = "kind " + std::to_string(k.kind) + " line \"" + c.value + "\"";
      EXPECT_EQ(caller.SecurityLevel, c.level) << label;
      EXPECT_EQ(!caller.SecurityLevelNote.empty(), c.noted) << label << ": " << caller.SecurityLevelNote;
      if (c.noted) {
        EXPECT_NE(caller.SecurityLevelNote.find("line " + std::to_string(k.level_line) + " (security level)"),
                  std::string::npos);
      }
    }
  }
  CallerInfo local;
  local.LocalMode = true;
  EXPECT_EQ(CallerSecurityLevel(local), 65535);
}

TEST(ProperCaseNameTest, OnlyABlankStartsAWord) {
  struct Case {
    std::string name;
    std::string proper;
  };
  // Word starts are judged by the character before, and only a blank counts: a dot, a hyphen, an
  // apostrophe, a tab or a digit does not, so "DR.WHO" gives "Dr.who" and "123abc" stays as it is.
  // The start of the name counts as following a blank. Bytes outside A-Z and a-z pass unchanged
  // but still take up the first place, so the L after \x8e becomes small.
  const Case cases[] = {
      {"JOHN Q. PUBLIC", "John Q. Public"},
      {"mary-ann o'hara", "Mary-ann O'hara"},
      {" bob", " Bob"},
      {"jOHN  sMITH", "John  Smith"},
      {"DR.WHO", "Dr.who"},
      {"o'NEIL", "O'neil"},
      {"a\tB", "A\tb"},
      {"123abc DEF", "123abc Def"},
      {"\x8eLAN", "\x8elan"},
      {"x", "X"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProperCaseName(c.name), c.proper) << c.name;
}

}  // namespace
}  // namespace pollwick
