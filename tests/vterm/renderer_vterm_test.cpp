// The renderer's output played into an independent terminal emulator
// (libvterm, 80x25, UTF-8): after every frame, each cell of the emulator must
// hold the model's glyph in the model's colours, and the cursor must stand
// where the model's stands.
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal_renderer.h"

namespace pollwick {
namespace {

// PC colour numbers (blue 1, red 4) in the ANSI palette's order (red 1, blue 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint32_t CodePoint(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  std::uint32_t cp = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length && i < utf8.size(); ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
  }
  return cp;
}

class Emulator {
 public:
  Emulator() : vt_(vterm_new(Console::kRows, Console::kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursor_visible_ = value->boolean != 0;
        return 1;
      };
      c.bell = [](void* user) {
        ++static_cast<Emulator*>(user)->bells_;
        return 1;
      };
      c.sb_pushline = [](int, const VTermScreenCell*, void* user) {
        ++static_cast<Emulator*>(user)->scrolled_off_;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Play(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursor_visible_; }
  int Bells() const { return bells_; }
  int ScrolledOff() const { return scrolled_off_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int bells_ = 0;
  int scrolled_off_ = 0;
};

// Every cell, the cursor and its visibility, against the model.
void ExpectSameScreen(const Console& console, const Emulator& emulator, const char* when) {
  SCOPED_TRACE(when);
  int mismatches = 0;
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      const Cell& model = console.At(row, column);
      const VTermScreenCell cell = emulator.CellAt(row, column);
      const int fg = model.attribute & 0x0F;
      const int expected_fg = fg < 8 ? kAnsiOfPc[fg] : 8 + kAnsiOfPc[fg - 8];
      const int expected_bg = kAnsiOfPc[(model.attribute >> 4) & 0x07];
      const bool expected_blink = (model.attribute & 0x80) != 0;
      const bool same = cell.chars[0] == CodePoint(Cp437ToUtf8(model.glyph)) && cell.chars[1] == 0 &&
                        cell.width == 1 && VTERM_COLOR_IS_INDEXED(&cell.fg) &&
                        cell.fg.indexed.idx == expected_fg && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                        cell.bg.indexed.idx == expected_bg && (cell.attrs.blink != 0) == expected_blink &&
                        cell.attrs.bold == 0 && cell.attrs.underline == 0 && cell.attrs.reverse == 0;
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": model glyph " << int{model.glyph}
                      << " attribute 0x" << std::hex << int{model.attribute} << ", emulator U+"
                      << cell.chars[0] << " fg " << std::dec << int{cell.fg.indexed.idx} << " bg "
                      << int{cell.bg.indexed.idx} << " blink " << cell.attrs.blink;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  const VTermPos cursor = emulator.Cursor();
  EXPECT_EQ(cursor.row + 1, console.ScreenCursorRow());
  EXPECT_EQ(cursor.col + 1, console.ScreenCursorColumn());
  EXPECT_EQ(emulator.CursorVisible(), console.CursorVisible());
}

void WriteAt(Console& console, int row, int column, std::string_view bytes) {
  console.Locate(row, column);
  console.Write(bytes);
}

// A screen with something of everything: all foregrounds and backgrounds,
// blink, box drawing, blocks, accents, the control-range pictures, and a
// status line whose last cell is the bottom-right corner of the terminal.
void DrawTestScreen(Console& console) {
  for (int fg = 0; fg < 16; ++fg) {
    console.SetColors(fg, fg == 0 ? 7 : 0);
    WriteAt(console, 1, 1 + fg * 5, "Fg" + std::to_string(fg));
  }
  for (int bg = 0; bg < 8; ++bg) {
    console.SetColors(15, bg);
    WriteAt(console, 2, 1 + bg * 10, " back " + std::to_string(bg) + " ");
  }
  console.SetColors(12, 1, true);
  WriteAt(console, 3, 1, "blinking");
  console.SetColors(14, 0);
  WriteAt(console, 5, 10, "\xda\xc4\xc4\xc4\xc4\xbf");
  WriteAt(console, 6, 10, "\xb3\xdb\xb0\xb1\xb2\xb3");
  WriteAt(console, 7, 10, "\xc0\xc4\xc4\xc4\xc4\xd9");
  console.SetColors(7, 0);
  WriteAt(console, 9, 1, "K\x84se, \x94l, \x81" "ber, \xa4, \xe1, \xe6, \xfe, \x7f, \xff");
  // Bytes 1-31 that the console shows as glyphs (7, 9, 11, 12 and 28-31 act).
  console.Locate(10, 1);
  for (int b = 1; b < 32; ++b) {
    if (b == 7 || b == 9 || b == 11 || b == 12 || b >= 28) continue;
    console.WriteByte(static_cast<std::uint8_t>(b));
  }
  console.Write("\x1b[0m");  // an ESC glyph, as the interpreter leaves a broken sequence
  console.SetColors(0, 7);
  std::string status = " Caller: Test User   Time left: 42   F5 ends the call";
  status.resize(Console::kColumns, '.');
  WriteAt(console, 25, 1, status);
  console.SetColors(7, 0);
  console.Locate(12, 7);
}

TEST(RendererInEmulator, FirstFrameDrawsTheWholeScreen) {
  Console console;
  DrawTestScreen(console);
  Emulator emulator;
  // Left-overs of the shell: a pen and a cursor place the first frame must not inherit.
  emulator.Play("\x1b[1;4;7;31;43mleft over\x1b[5;5H");
  TerminalRenderer renderer;
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "first frame");
  EXPECT_EQ(emulator.ScrolledOff(), 0);
}

TEST(RendererInEmulator, LaterFramesKeepTheEmulatorInStep) {
  Console console;
  DrawTestScreen(console);
  Emulator emulator;
  TerminalRenderer renderer;
  const std::string first = renderer.Render(console);
  emulator.Play(first);

  // A few scattered changes: new colours, one cell in the corner, the cursor hidden.
  console.SetColors(10, 4, true);
  WriteAt(console, 3, 4, "BLINK");
  console.SetColors(0, 7);
  WriteAt(console, 25, 80, "!");
  console.SetColors(13, 0);
  WriteAt(console, 20, 1, "\xdb\xdb");
  console.SetCursorVisible(false);
  console.Locate(1, 1);
  const std::string second = renderer.Render(console);
  EXPECT_LT(second.size(), first.size() / 10);
  emulator.Play(second);
  ExpectSameScreen(console, emulator, "scattered changes");

  // The text window above the status line scrolls: nearly every cell moves.
  console.SetWindow(1, 1, 23, 80);
  console.SetColors(11, 0);
  console.Locate(23, 1);
  for (int i = 0; i < 5; ++i) {
    console.Write("scrolled line " + std::to_string(i));
    console.CarriageReturn();
    console.LineFeed();
  }
  console.SetCursorVisible(true);
  console.Write("\a");
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "window scrolled");
  EXPECT_EQ(emulator.Bells(), 1);

  // Nothing changed: whatever is sent leaves the emulator as it was.
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "unchanged");

  // Drawn again in full over the old picture.
  renderer.Invalidate();
  console.SetWindow(1, 1, 25, 80);
  console.SetColors(7, 1);
  console.ClearWindow();
  WriteAt(console, 13, 30, "cleared");
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "full redraw");
  EXPECT_EQ(emulator.ScrolledOff(), 0);
}

TEST(RendererInEmulator, RestoreLeavesTheDoorsScreenAboveTheShell) {
  Console console;
  DrawTestScreen(console);
  Emulator emulator;
  TerminalRenderer renderer;
  console.SetCursorVisible(false);
  emulator.Play(renderer.Render(console));
  emulator.Play(renderer.RestoreSequence());
  // Row 25 was the last row: the newline scrolls one line, so the shell
  // prompt starts on a fresh bottom line, in the default pen, cursor shown.
  EXPECT_EQ(emulator.ScrolledOff(), 1);
  EXPECT_EQ(emulator.Cursor().row, Console::kRows - 1);
  EXPECT_EQ(emulator.Cursor().col, 0);
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.CellAt(24, 2).chars[0], CodePoint(Cp437ToUtf8(console.At(25, 2).glyph)));
  emulator.Play("$");
  const VTermScreenCell prompt = emulator.CellAt(25, 1);
  EXPECT_EQ(prompt.chars[0], static_cast<std::uint32_t>('$'));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&prompt.fg));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&prompt.bg));
}

}  // namespace
}  // namespace pollwick
