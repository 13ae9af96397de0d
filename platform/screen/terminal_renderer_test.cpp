// The renderer's bytes, the CP437 table behind them, and the host screen over a
// real pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/cp437.h"
#include "platform/screen/console.h"
#include "platform/screen/host_screen.h"
#include "platform/screen/terminal_renderer.h"
#include "tests/support/pty.h"

namespace pollwick {
namespace {

// A std::string rather than a literal, so that kEsc + "[..." concatenates in the expected values
// below.
const std::string kEsc = "\x1b";

// ---- CP437 ----

struct GlyphCase {
  std::uint8_t byte;
  const char* utf8;
};

TEST(Cp437ToUtf8, KnownGlyphs) {
  // Bytes that are control codes elsewhere (0x07, 0x0D, 0x1B) must come out as pictures here, or a
  // cell holding one would act on the terminal instead of being drawn.
  const GlyphCase cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0D, "♪"}, {0x1B, "←"}, {0x1A, "→"}, {0x20, " "},
      {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x84, "ä"}, {0x9E, "₧"}, {0xA4, "ñ"},
      {0xB0, "░"}, {0xB3, "│"}, {0xC4, "─"}, {0xDA, "┌"}, {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"},
      {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << "byte " << int{c.byte};
  }
}

// Decodes one UTF-8 character; -1 when the bytes are not exactly one.
long DecodeOne(std::string_view s) {
  if (s.empty()) return -1;
  const auto lead = static_cast<unsigned char>(s[0]);
  // The lead byte tells the length. 0x80-0xBF are continuation bytes and 0xC0-0xC1 could only
  // start overlong forms, so both give 0 and are refused.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || s.size() != length) return -1;
  // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For C3 87 that is 3, then (3 << 6) | 7 = 0xC7, the letter Ç.
  long cp = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

TEST(Cp437ToUtf8, EveryByteIsOneDistinctPrintableCharacter) {
  std::set<long> seen;
  for (int b = 0; b < 256; ++b) {
    const long cp = DecodeOne(Cp437ToUtf8(static_cast<std::uint8_t>(b)));
    // Also catches the -1 of DecodeOne, so a glyph that is not exactly one character stops the
    // test here.
    ASSERT_GE(cp, 0x20) << "byte " << b;
    EXPECT_NE(cp, 0x7F) << "byte " << b;
    if (b == 0 || b == 0xFF) {
      EXPECT_EQ(cp, ' ') << "byte " << b;
    } else {
      // insert reports false for a code point already in the set. Bytes 0 and 0xFF stay out of it
      // because they share the space with 0x20.
      EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " repeats U+" << std::hex << cp;
    }
  }
}

// ---- Renderer ----

std::string GoTo(int row, int column) { return kEsc + "[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// Because the first frame is drawn in SetUp, each Next() gives only the difference to the frame
// before it. Calling Next() is itself a step: it moves the renderer's record of the terminal
// forward.
class RendererTest : public ::testing::Test {
 protected:
  // Draws the first frame so the tests can look at the next one.
  void SetUp() override { first_ = renderer_.Render(console_); }
  std::string Next() { return renderer_.Render(console_); }

  Console console_;
  TerminalRenderer renderer_;
  std::string first_;
};

// Every row gets its own position because the renderer forgets its column after the 80th cell; the
// colour is sent once, as the pen carries over from row to row. The blank cells are sent too: a
// full frame does not compare them. The last position brings the cursor back from the end of row
// 25.
TEST_F(RendererTest, FirstFrameClearsAndDrawsEveryRowAtItsPlace) {
  std::string expected = kEsc + "[0m" + kEsc + "[?25l" + kEsc + "[H" + kEsc + "[2J";
  for (int row = 1; row <= 25; ++row) {
    expected += GoTo(row, 1);
    if (row == 1) expected += kEsc + "[0;37;40m";
    expected += std::string(80, ' ');
  }
  expected += GoTo(1, 1) + kEsc + "[?25h";
  EXPECT_EQ(first_, expected);
}

TEST_F(RendererTest, NothingChangedSendsNothing) { EXPECT_EQ(Next(), ""); }

// Colour 15 is bright white, 90 + 7 = 97, and background 1 is blue, which ANSI numbers 4, hence
// 44. Drawing at column 5 leaves the terminal at column 6, equal to the model's cursor, so no
// second position is sent.
TEST_F(RendererTest, OneChangedCellIsTheOnlyCellSent) {
  console_.Locate(3, 5);
  console_.SetColors(15, 1);
  console_.Write("X");
  // The terminal's cursor already stands after the X, where the model's is.
  EXPECT_EQ(Next(), kEsc + "[?25l" + GoTo(3, 5) + kEsc + "[0;97;44mX" + kEsc + "[?25h");
  EXPECT_EQ(Next(), "");
}

// With no cell drawn the cursor is not hidden first, so a move costs one position and a change of
// visibility one short sequence.
TEST_F(RendererTest, CursorMoveAloneSendsOnlyThePosition) {
  console_.Locate(10, 20);
  EXPECT_EQ(Next(), GoTo(10, 20));
  console_.SetCursor(Cursor::kHidden);
  EXPECT_EQ(Next(), kEsc + "[?25l");
  console_.SetCursor(Cursor::kShown);
  EXPECT_EQ(Next(), kEsc + "[?25h");
}

TEST_F(RendererTest, HiddenCursorStaysHiddenWhileCellsChange) {
  console_.SetCursor(Cursor::kHidden);
  // Sends the hiding itself, so the frame under test starts with a cursor that is already hidden
  // and needs neither sequence.
  Next();
  console_.Locate(2, 1);
  console_.Write("a");
  EXPECT_EQ(Next(), GoTo(2, 1) + kEsc + "[0;37;40ma");
}

// After the c the terminal stands at column 13, so the d at 20 needs a position, but its colour is
// the pen's and is not repeated. Yellow on red with blink is 93;41;5: PC colour 14 is 8 + 6, and
// PC 6 is ANSI 3.
TEST_F(RendererTest, PositionOnlyWhereTheRunBreaksAndColourOnlyWhereItChanges) {
  console_.Locate(5, 10);
  console_.Write("ab");
  console_.SetColors(14, 4, Blink::kOn);
  console_.Write("c");
  console_.Locate(5, 20);
  console_.Write("d");
  console_.Locate(1, 1);
  EXPECT_EQ(Next(), kEsc + "[?25l" + GoTo(5, 10) + kEsc + "[0;37;40mab" + kEsc + "[0;93;41;5mc" + GoTo(5, 20) + "d" +
                        GoTo(1, 1) + kEsc + "[?25h");
}

TEST_F(RendererTest, CellAfterTheLastColumnIsPlacedAgainNeverWrapped) {
  console_.Locate(7, 80);
  console_.Write("ab");  // b lands in row 8, column 1
  EXPECT_EQ(Next(), kEsc + "[?25l" + GoTo(7, 80) + kEsc + "[0;37;40ma" + GoTo(8, 1) + "b" + kEsc + "[?25h");
}

// Terminals differ in where the cursor waits after the last column, so a position must follow the
// glyph. The expected one is read from the console, so the test does not depend on where Write
// left the cursor.
TEST_F(RendererTest, BottomRightCellIsWrittenLastAndFollowedByAPosition) {
  console_.Locate(25, 80);
  console_.Write("Z");
  const std::string frame = Next();
  const std::string glyph = kEsc + "[0;37;40mZ";
  const auto at = frame.find(glyph);
  ASSERT_NE(at, std::string::npos) << frame;
  // Only a cursor position and visibility follow: no glyph after column 80.
  const std::string tail = frame.substr(at + glyph.size());
  EXPECT_EQ(tail, GoTo(console_.ScreenCursorRow(), console_.ScreenCursorColumn()) + kEsc + "[?25h");
}

// The two orders swap the red and blue bits: PC 1 (blue) is ANSI 4 and PC 4 (red) is ANSI 1, while
// 0, 2, 5 and 7 are the same in both.
TEST_F(RendererTest, ColoursMapFromPcOrderToAnsiOrder) {
  struct Case {
    int foreground, background;
    bool blink;
    const char* sgr;
  };
  // The same # is written to the same cell each time, so neighbouring cases must differ in colour
  // or blink; a repeated case would change no cell and its sequence would not be found.
  const Case cases[] = {
      {0, 0, false, "[0;30;40m"},   {1, 7, false, "[0;34;47m"},  {2, 1, false, "[0;32;44m"},
      {3, 2, false, "[0;36;42m"},   {4, 3, false, "[0;31;46m"},  {5, 4, false, "[0;35;41m"},
      {6, 5, false, "[0;33;45m"},   {7, 6, false, "[0;37;43m"},  {8, 0, false, "[0;90;40m"},
      {9, 0, false, "[0;94;40m"},   {10, 0, false, "[0;92;40m"}, {11, 0, false, "[0;96;40m"},
      {12, 0, false, "[0;91;40m"},  {13, 0, false, "[0;95;40m"}, {14, 0, false, "[0;93;40m"},
      {15, 0, true, "[0;97;40;5m"},
  };
  for (const auto& c : cases) {
    console_.Locate(1, 1);
    console_.SetColors(c.foreground, c.background, c.blink ? Blink::kOn : Blink::kOff);
    console_.Write("#");
    EXPECT_NE(Next().find(kEsc + c.sgr + "#"), std::string::npos) << c.foreground << " on " << c.background;
  }
}

TEST_F(RendererTest, NewBellsRingOnceEach) {
  console_.Write("\a\a");
  EXPECT_EQ(Next(), "\a\a");
  EXPECT_EQ(Next(), "");
  // A flood of bells is cut short rather than ringing for minutes.
  console_.Write(std::string(50, '\a'));
  // The count went from 2 to 52, and of the 50 new bells three are sent. The renderer then takes
  // 52 as its mark, so the other 47 are dropped, not put off to later frames.
  EXPECT_EQ(Next(), "\a\a\a");
}

TEST_F(RendererTest, InvalidateDrawsTheNextFrameInFull) {
  renderer_.Invalidate();
  EXPECT_EQ(Next(), first_);
}

TEST(Renderer, RestoreLeavesTheShellRightBelowTheDoorsLastUsedRow) {
  const std::string reset = kEsc + "[0m" + kEsc + "[?25h";
  struct Case {
    int used_row;  // 0: nothing shown
    std::uint8_t attribute;
    std::string expected;
  };
  // Row 11 in use puts the shell on 12. When row 25 is in use there is no row below it, so the
  // line feed from the last row scrolls the screen by one.
  const Case cases[] = {
      {0, 0x07, reset + GoTo(1, 1)},
      {11, 0x07, reset + GoTo(12, 1)},
      {24, 0x70, reset + GoTo(25, 1)},  // a blank on grey is in use
      {25, 0x07, reset + GoTo(25, 1) + "\r\n"},
  };
  for (const Case& c : cases) {
    Console console;
    if (c.used_row > 0) {
      console.Locate(c.used_row, 40);
      console.SetAttribute(c.attribute);
      console.Write(c.attribute == 0x07 ? "x" : " ");
    }
    TerminalRenderer renderer;
    // The bytes are not needed, but the call is: RestoreSequence looks for the last used row in
    // the cells the renderer has drawn, not in the console.
    renderer.Render(console);
    EXPECT_EQ(renderer.RestoreSequence(), c.expected) << c.used_row;
  }
}

// With the status line below the text window, the shell takes the status
// line's place instead of scrolling the door's last words away.
TEST(Renderer, RestoreErasesTheStatusLineInsteadOfScrolling) {
  const std::string reset = kEsc + "[0m" + kEsc + "[?25h";
  const struct {
    int used_row;
    TerminalSize size;
    std::string expected;
  } cases[] = {
      {1, {25, 80}, reset + GoTo(2, 1) + kEsc + "[J"},
      {23, {25, 80}, reset + GoTo(24, 1) + kEsc + "[J"},
      {23, {24, 80}, reset + GoTo(23, 1) + kEsc + "[J"},  // the area shows rows 2-23
  };
  for (const auto& c : cases) {
    Console console;
    // The status text goes in before the window is cut to row 23; afterwards row 25 lies outside
    // the window and counts as a status row.
    console.Locate(25, 1);
    console.Write("status");
    console.SetWindow(1, 1, 23, 80);
    console.Locate(c.used_row, 1);
    console.Write("words");
    TerminalRenderer renderer;
    renderer.Render(console, c.size);
    EXPECT_EQ(renderer.RestoreSequence(), c.expected) << c.used_row << " on " << c.size.rows;
  }
}

TEST_F(RendererTest, SizeIsTakenForThePcScreenUnlessGiven) {
  TerminalRenderer sized;
  EXPECT_EQ(sized.Render(console_, TerminalSize{25, 80}), first_);
  EXPECT_EQ(sized.Render(console_, TerminalSize{25, 80}), "");
  // A terminal that changed its size is cleared and drawn again, even where
  // the part of the console it shows is the same.
  EXPECT_EQ(sized.Render(console_, TerminalSize{30, 100}), first_);
  EXPECT_EQ(sized.Render(console_, TerminalSize{30, 100}), "");
}

TEST_F(RendererTest, SmallTerminalGetsOnlyTheCellsThatFit) {
  TerminalRenderer small;
  const std::string frame = small.Render(console_, TerminalSize{3, 4});
  std::string expected = kEsc + "[0m" + kEsc + "[?25l" + kEsc + "[H" + kEsc + "[2J";
  for (int row = 1; row <= 3; ++row) {
    expected += GoTo(row, 1);
    if (row == 1) expected += kEsc + "[0;37;40m";
    expected += "    ";
  }
  expected += GoTo(1, 1) + kEsc + "[?25h";
  EXPECT_EQ(frame, expected);
  // A change past the width sends nothing.
  console_.Locate(1, 50);
  console_.Write("x");
  // Without this the model's cursor would stay at column 51, be clamped to column 4 and cause a
  // position to be sent.
  console_.Locate(1, 1);
  EXPECT_EQ(small.Render(console_, TerminalSize{3, 4}), "");
}

// No window is set here, so no row counts as status and nothing is erased. The cursor on row 25
// makes the 20 rows show console rows 6-25; the last one is in use, so the shell's line is made by
// scrolling.
TEST(Renderer, RestoreOnASmallTerminalGoesBelowItsLastRow) {
  Console console;
  console.Locate(25, 1);
  console.Write("status");
  TerminalRenderer renderer;
  renderer.Render(console, TerminalSize{20, 60});
  EXPECT_EQ(renderer.RestoreSequence(), kEsc + "[0m" + kEsc + "[?25h" + GoTo(20, 1) + "\r\n");
}

// ---- HostScreen over a pseudo-terminal ----

class PtyScreenTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running without a terminal. Raw mode matters
  // for the comparison: output processing could otherwise turn the \n of the restore sequence into
  // \r\n.
  void SetUp() override {
    ASSERT_TRUE(test_support::OpenPtyPair(master_, slave_));
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);  // the bytes read at the master are the bytes written
    tcsetattr(slave_, TCSANOW, &t);
  }
  void TearDown() override {
    test_support::CloseFd(slave_);
    test_support::CloseFd(master_);
  }
  // Everything that arrives at the master within a short while.
  std::string ReadMaster() {
    std::string got;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    // Reading ends after 100 ms of silence, so a check for "nothing sent" takes that long, and
    // output arriving in several pieces is still gathered whole.
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  Console console_;
};

TEST_F(PtyScreenTest, FlushDrawsAndRestoreRunsOnce) {
  HostScreen screen(slave_);
  ASSERT_TRUE(screen.Active());
  screen.Flush(console_);
  // A second renderer fed the same states in the same order gives the expected bytes. It has to
  // render before its RestoreSequence is asked for, as that depends on the frame last drawn.
  TerminalRenderer reference;
  EXPECT_EQ(ReadMaster(), reference.Render(console_));
  screen.Flush(console_);
  EXPECT_EQ(ReadMaster(), "");
  screen.Restore();
  screen.Restore();
  EXPECT_EQ(ReadMaster(), reference.RestoreSequence());
}

TEST_F(PtyScreenTest, FramesFollowTheTerminalsSize) {
  // The assertion inside the lambda returns from the lambda alone: a failed ioctl is reported, but
  // the test goes on.
  auto set_size = [&](unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &size), 0);
  };
  set_size(20, 60);
  HostScreen screen(slave_);
  screen.Flush(console_);
  TerminalRenderer reference;
  EXPECT_EQ(ReadMaster(), reference.Render(console_, TerminalSize{20, 60}));
  // Shrunk and grown back between two flushes: the size is as before, but
  // what the terminal shows may not be, so all of it is drawn again.
  screen.Resized();
  screen.Flush(console_);
  reference.Invalidate();
  EXPECT_EQ(ReadMaster(), reference.Render(console_, TerminalSize{20, 60}));
  // Resized() is not called this time: the new size by itself must lead to a full frame.
  set_size(30, 100);
  screen.Flush(console_);
  EXPECT_EQ(ReadMaster(), reference.Render(console_, TerminalSize{30, 100}));
  screen.Flush(console_);
  EXPECT_EQ(ReadMaster(), "");
}

TEST_F(PtyScreenTest, NothingDrawnNothingRestored) {
  HostScreen screen(slave_);
  screen.Restore();
  EXPECT_EQ(ReadMaster(), "");
}

TEST_F(PtyScreenTest, DisabledScreenRestoresAndDrawsNoMore) {
  HostScreen screen(slave_);
  screen.Flush(console_);
  // Drains the first frame, so the next read holds only what Disable sends.
  ReadMaster();
  screen.Disable();
  EXPECT_FALSE(screen.Active());
  // This one has not rendered at all, which is enough because the console is still blank: both
  // find no used row and send the shell to row 1.
  TerminalRenderer reference;
  EXPECT_EQ(ReadMaster(), reference.RestoreSequence());
  console_.Write("more");
  screen.Flush(console_);
  EXPECT_EQ(ReadMaster(), "");
}

TEST_F(PtyScreenTest, VanishedTerminalOnlyStopsTheDrawing) {
  HostScreen screen(slave_);
  screen.Flush(console_);
  close(master_);
  // The fd is already closed; forgetting its number keeps TearDown from closing whatever may have
  // been given that number since.
  master_ = -1;
  console_.Write("after the window closed");
  screen.Flush(console_);
  EXPECT_FALSE(screen.Active());
  screen.Restore();  // nothing to write to, and no complaint
}

TEST(HostScreen, PipeIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    // The inner block ends the screen's life while the pipe is still open, so bytes written by its
    // destructor would show up in the read below too.
    HostScreen screen(fds[1]);
    EXPECT_FALSE(screen.Active());
    Console console;
    screen.Flush(console);
  }
  // The write end has to be closed before the read: with it open, an empty pipe would block the
  // read instead of reporting end of file.
  close(fds[1]);
  char c;
  EXPECT_EQ(read(fds[0], &c, 1), 0);  // nothing was written
  close(fds[0]);
}

}  // namespace
}  // namespace pollwick
