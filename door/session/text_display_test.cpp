/*
 * Shows prepared files through ShowTextFile on a simulated call and checks the bytes the caller
 * received, the console's state, the sysop's notes and how the output was cut into writes. A test
 * writes its file to disk, sets platform.on_wait to answer any pause, then runs the listing. The
 * hook must be in place before the listing starts, because the pause asks for keys from inside
 * ShowTextFile. The helpers build long files and turn write sizes into offsets, so that write
 * boundaries can be compared with line and page boundaries.
 */
#include "door/session/text_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <vector>

#include "door/ansi/local_ansi.h"
#include "tests/support/console_state.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;
using test_support::WriteFile;

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class TextDisplayTest : public SimDoorTest {
 protected:
  // An hour's grant keeps the time limit out of the way of these tests. The colour codes in the
  // prompt do not split "for More", so Pauses finds that text both in the coloured prompt and in
  // the one StripAnsi leaves for a plain caller.
  TextDisplayTest() {
    GrantMinutes(60);
    door.settings.MorePrompt =
        "\x1b[0m[\x1b[1;37;40mS\x1b[0m]\x1b[1;37;40mtop, \x1b[0m[\x1b[1;37;40mENTER\x1b[0m]"
        "\x1b[1;37;40m for More";
  }
  int Pauses(const std::string& received) const {
    int count = 0;
    for (std::size_t at = received.find("for More"); at != std::string::npos; at = received.find("for More", at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(TextDisplayTest, PausesAfterEveryTwentySecondLine) {
  struct Case {
    int lines;
    int pauses;
  };
  for (const Case c : {Case{21, 0}, Case{22, 1}, Case{45, 2}}) {
    SimCommChannel& caller = MakeRemote();
    // Enter as a terminal set to send CR LF gives it continues the listing too.
    platform.on_wait = [&] { caller.Send(c.pauses == 2 ? "\r\n" : "\r"); };
    WriteFile("screen.asc", NumberedLines(c.lines));
    ShowTextFile(door, ScreenStart::kAsIs, Paging::kPausePerPage, "screen.asc");
    EXPECT_EQ(Pauses(caller.Received()), c.pauses) << c.lines;
    EXPECT_NE(caller.Received().find("line " + std::to_string(c.lines) + "\r\n"), std::string::npos);
  }
}

// A plain screen saved as UTF-8 is shown in code page 437 and noted for the
// sysop; art, and a file that is not UTF-8 throughout, go as their bytes.
// A plain screen saved as UTF-8 is shown in code page 437, a byte-order mark
// at its start dropped; one read as code page 437 that holds a UTF-8
// character names the first line that does. Each is a note for the sysop.
TEST_F(TextDisplayTest, PlainScreenSavedAsUtf8IsShownInCp437) {
  struct Case {
    const char* name;
    std::string file;
    ScreenText text;
    std::string shown;
    std::vector<std::string> notes;  // what each note says after "screen file screen.asc: "
  };
  const std::string as_utf8 = "read as UTF-8 and shown in code page 437";
  const std::string mark = "starts with a UTF-8 byte-order mark; the mark is dropped";
  const Case cases[] = {
      {"UTF-8 plain screen",
       "Caf\xC3\xA9\r\n\xE2\x95\x94\r\n",
       ScreenText::kCp437OrUtf8,
       "Caf\x82\r\n\xC9\r\n",
       {as_utf8}},
      {"CP437 plain screen", "Caf\x82\r\n", ScreenText::kCp437OrUtf8, "Caf\x82\r\n", {}},
      {"one byte not UTF-8",
       "Hello\r\nCaf\xC3\xA9\r\n\x82\r\n",
       ScreenText::kCp437OrUtf8,
       "Hello\r\nCaf\xC3\xA9\r\n\x82\r\n",
       {"read as code page 437 (not all of it is valid UTF-8), though line 2 reads as UTF-8 too; if text there was "
        "saved in UTF-8, callers see it as code page 437 letters: save the file wholly in UTF-8 or wholly in code "
        "page 437"}},
      {"art is CP437", "Caf\xC3\xA9\r\n", ScreenText::kCp437, "Caf\xC3\xA9\r\n", {}},
      {"mark before ASCII", "\xEF\xBB\xBFHello\r\n", ScreenText::kCp437OrUtf8, "Hello\r\n", {mark}},
      {"mark before UTF-8",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9\r\n",
       ScreenText::kCp437OrUtf8,
       "Caf\x82\r\n",
       {mark, as_utf8}},
  };
  for (const Case& c : cases) {
    SimCommChannel& caller = MakeRemote();
    // The notes pile up over the cases, so only those added after this count belong to the current
    // one. Their order matters too: TakeScreenText puts the mark's note before the conversion's.
    const std::size_t noted_before = platform.SysopNotes().size();
    WriteFile("screen.asc", c.file);
    ShowTextFile(door, ScreenStart::kAsIs, Paging::kNonStop, "screen.asc", c.text);
    EXPECT_EQ(caller.Received(), c.shown) << c.name;
    std::vector<std::string> expected;
    for (const std::string& note : c.notes) expected.push_back("screen file screen.asc: " + note);
    const std::vector<std::string>& notes = platform.SysopNotes();
    EXPECT_EQ(std::vector<std::string>(notes.begin() + static_cast<std::ptrdiff_t>(noted_before), notes.end()),
              expected)
        << c.name;
  }
}

TEST_F(TextDisplayTest, StopKeyEndsTheListingAndOtherKeysDoNothing) {
  for (const char* stop : {"s", "S"}) {
    SimCommChannel& caller = MakeRemote();
    // Keys are taken one at a time: the stop key behind another in one read counts.
    std::vector<std::string> answers{"x", "\x1b[A", std::string("x") + stop + "x"};
    // Each wait hands over one answer. The list can be empty at the end only if "x" and the arrow
    // key left the pause open and the third answer was asked for.
    platform.on_wait = [&] {
      caller.Send(answers.front());
      answers.erase(answers.begin());
    };
    WriteFile("screen.asc", NumberedLines(30));
    ShowTextFile(door, ScreenStart::kAsIs, Paging::kPausePerPage, "screen.asc");
    EXPECT_NE(caller.Received().find("line 22\r\n"), std::string::npos);
    EXPECT_EQ(caller.Received().find("line 23"), std::string::npos);
    EXPECT_TRUE(answers.empty());
  }
}

TEST_F(TextDisplayTest, PlainCallerGetsThePromptWithoutColourAndTheLineIsErased) {
  SimCommChannel& caller = MakeRemote();
  platform.on_wait = [&] { caller.Send("\r"); };
  WriteFile("screen.asc", NumberedLines(22));
  ShowTextFile(door, ScreenStart::kAsIs, Paging::kPausePerPage, "screen.asc");
  // The prompt is erased by overwriting it with 79 blanks, one short of the 80-column row, so the
  // cursor does not wrap to the next line. The final CR then leaves it in column 1.
  EXPECT_EQ(caller.Received(), NumberedLines(22) + "[S]top, [ENTER] for More\r" + std::string(79, ' ') + "\r");
  EXPECT_EQ(door.console().CursorColumn(), 1);
}

TEST_F(TextDisplayTest, AnsiCallerGetsTheColourBackAfterThePause) {
  SimCommChannel& caller = MakeRemote();
  door.caller.AnsiEnabled = true;
  platform.on_wait = [&] { caller.Send("\r"); };
  door.console().SetColors(14, 1, Blink::kOn);
  WriteFile("screen.asc", NumberedLines(22));
  ShowTextFile(door, ScreenStart::kAsIs, Paging::kPausePerPage, "screen.asc");
  const std::string& received = caller.Received();
  // The colour sequence is 10 bytes and the blink sequence 4, hence 14. They come last because
  // PauseForMore saves the colour before the prompt and restores it after erasing the line. The
  // attribute is 0x80 for blink, 0x10 for blue and 0x0E for yellow: 0x9E.
  EXPECT_EQ(received.substr(received.size() - 14), "\x1b[1;33;44m\x1b[5m");
  EXPECT_EQ(door.console().Attribute(), 0x9E);
}

// Lines of colour art of many lengths, one far longer than a write, ended by
// CR LF, a lone CR or a lone LF in turn; about 60000 bytes with the endings.
std::vector<std::string> ArtLines() {
  std::vector<std::string> lines;
  std::size_t total = 0;
  // The count includes two bytes per line ending, and the last line adds little over 300, so the
  // file stays below kLargestTextFile even with CR LF throughout.
  for (int i = 0; total < 59000; ++i) {
    std::string line = "\x1b[" + std::to_string(i % 2) + ";" + std::to_string(30 + i % 8) + "m";
    line.append(static_cast<std::size_t>(i == 40 ? 20000 : (i * 53) % 300), static_cast<char>(0xB0 + i % 4));
    line += " line " + std::to_string(i + 1);
    total += line.size() + 2;
    lines.push_back(line);
  }
  return lines;
}

std::string WithEndings(const std::vector<std::string>& lines, bool dos_only) {
  static const char* const kEndings[] = {"\r\n", "\r", "\n"};
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (dos_only ? "\r\n" : kEndings[i % 3]);
  return text;
}

// Where each write ended, as offsets into all that the caller received.
std::vector<std::size_t> WriteEnds(const SimCommChannel& caller) {
  std::vector<std::size_t> ends(caller.WriteSizes().size());
  // Running totals turn sizes into end offsets: writes of 100 and 50 bytes end at 100 and 150.
  std::partial_sum(caller.WriteSizes().begin(), caller.WriteSizes().end(), ends.begin());
  return ends;
}

TEST_F(TextDisplayTest, ScreenFileGoesOutInWritesOfSeveralKBWithEveryLinesBytesUnchanged) {
  const std::vector<std::string> lines = ArtLines();
  SimCommChannel& caller = MakeRemote();
  door.caller.AnsiEnabled = true;
  // The copy is taken before the listing so that both consoles start equal. Feeding it line by
  // line shows whether gathering lines into large writes changes the screen.
  Console reference_console = door.console();
  LocalAnsi reference(reference_console);
  for (const std::string& line : lines) LocalWrite(reference, LineEnd::kCrLf, line);

  WriteFile("art.ans", WithEndings(lines, false));
  ShowTextFile(door, ScreenStart::kAsIs, Paging::kNonStop, "art.ans");

  const std::string expected = WithEndings(lines, true);
  ASSERT_EQ(caller.Received(), expected);
  EXPECT_EQ(test_support::ConsoleState(door.console()), test_support::ConsoleState(reference_console));
  const std::vector<std::size_t> ends = WriteEnds(caller);
  // Each write but the last holds at least 32768 bytes, so a file of 59000 to 60000 bytes allows 1
  // + 1 = 2 writes.
  EXPECT_LE(ends.size(), expected.size() / kTextWriteBytes + 1);
  std::size_t from = 0;
  for (const std::size_t end : ends) {
    EXPECT_EQ(expected.substr(end - 2, 2), "\r\n") << "a write ends with a whole line";
    if (end != expected.size()) {
      EXPECT_GE(end - from, kTextWriteBytes);
    }
    from = end;
  }
}

TEST_F(TextDisplayTest, APausedListingEndsAWriteAtEveryPage) {
  std::vector<std::string> lines;
  // A page of 22 such lines is about 11 KB, well under kTextWriteBytes, so only a pause or the end
  // of the file can end a write here.
  for (int i = 1; i <= 50; ++i) lines.push_back(std::string(500, 'x') + " line " + std::to_string(i));
  SimCommChannel& caller = MakeRemote();
  platform.on_wait = [&] { caller.Send("\r"); };
  WriteFile("long.asc", WithEndings(lines, true));
  ShowTextFile(door, ScreenStart::kAsIs, Paging::kPausePerPage, "long.asc");

  const std::string prompt = "[S]top, [ENTER] for More\r" + std::string(79, ' ') + "\r";
  // Takes 1-based line numbers, both included, so page(23, 44) is the second page.
  const auto page = [&](std::size_t first, std::size_t last) {
    return WithEndings(
        std::vector<std::string>(lines.begin() + static_cast<long>(first - 1), lines.begin() + static_cast<long>(last)),
        true);
  };
  ASSERT_EQ(caller.Received(), page(1, 22) + prompt + page(23, 44) + prompt + page(45, 50));
  const std::vector<std::size_t> ends = WriteEnds(caller);
  for (const std::size_t page_end : {page(1, 22).size(), page(1, 22).size() + prompt.size() + page(23, 44).size()}) {
    EXPECT_NE(std::find(ends.begin(), ends.end(), page_end), ends.end()) << "nothing of the next page before the pause";
  }
  // Each page's writes are one run on the line, ended before its pause.
  EXPECT_EQ(caller.WriteRunsBegun(), 3);
  // ShowTextFile drops its run before PauseForMore and begins another after Enter; the third ends
  // when the function returns. A run held over a pause would be counted here.
  EXPECT_EQ(platform.WaitsInAWriteRun(), 0);
  EXPECT_EQ(caller.OpenWriteRuns(), 0);
}

TEST_F(TextDisplayTest, SizeLimitIsSixtyThousandBytes) {
  // The limit is inclusive: 60000 bytes are shown, and one more gives only the cleared screen.
  for (const auto& [size, shown] : {std::pair{60000, true}, std::pair{60001, false}}) {
    SimCommChannel& caller = MakeRemote();
    std::string text = "first\r\n";
    text += std::string(static_cast<std::size_t>(size) - text.size(), 'x');
    WriteFile("big.asc", text);
    ShowTextFile(door, ScreenStart::kCleared, Paging::kNonStop, "big.asc");
    EXPECT_EQ(caller.Received().find("first") != std::string::npos, shown) << size;
    EXPECT_EQ(caller.Received().substr(0, 1), "\x0c") << "cleared either way";
  }
}

TEST_F(TextDisplayTest, MissingOrEmptyFileShowsNothingAndDoesNotClear) {
  SimCommChannel& caller = MakeRemote();
  WriteFile("empty.asc", "");
  ShowTextFile(door, ScreenStart::kCleared, Paging::kNonStop, "empty.asc");
  ShowTextFile(door, ScreenStart::kCleared, Paging::kNonStop, "missing.asc");
  // The lookup returns before ClearScreen, so not even the form feed is sent. The empty file is
  // also deleted, as the lookup runs in kRun mode.
  EXPECT_EQ(caller.Received(), "");
  EXPECT_FALSE(std::filesystem::exists("empty.asc"));
}

TEST_F(TextDisplayTest, CtrlZEndsTheScreenFile) {
  SimCommChannel& caller = MakeRemote();
  // Ctrl-Z (0x1A) is the DOS end-of-text mark, and ANSI art often carries a SAUCE record behind
  // it. Neither the mark nor the trailer may reach the caller, nor an extra empty line.
  WriteFile("art.ans", "\x1b[1;31mRED\r\n\x1aSAUCE00 trailer");
  ShowTextFile(door, ScreenStart::kAsIs, Paging::kNonStop, "art.ans");
  EXPECT_EQ(caller.Received(), "\x1b[1;31mRED\r\n");
}

}  // namespace
}  // namespace pollwick
