// An independent terminal emulator (libvterm, UTF-8) of any size, for checking
// what a terminal shows after the bytes the door sends: cells, cursor, bells,
// lines scrolled off the top. The test harness reads every screen through it.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/utf8.h"

namespace pollwick::vterm_testing {

inline std::uint32_t CodePoint(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  std::uint32_t cp = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length && i < utf8.size(); ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
  }
  return cp;
}

using pollwick::AppendUtf8;

// The characters of a line of cells as UTF-8, trailing blanks removed.
inline std::string CellsText(const VTermScreenCell* cells, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) AppendUtf8(text, cells[i].chars[0] == 0 ? ' ' : cells[i].chars[0]);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// What byte 12 does: a VT100 takes it as a line feed; the terminal of a BBS
// caller (ANSI-BBS) clears the screen, played to libvterm as ESC[2J ESC[H.
enum class FormFeed { kLineFeed, kClearsScreen };
// A terminal that does not decode UTF-8 shows every byte as a character.
enum class Decoding { kUtf8, kBytePerCharacter };

class Emulator {
 public:
  Emulator(int rows, int columns, Decoding decoding = Decoding::kUtf8, FormFeed form_feed = FormFeed::kLineFeed)
      : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns), form_feed_(form_feed) {
    vterm_set_utf8(vt_, decoding == Decoding::kUtf8 ? 1 : 0);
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
      c.sb_pushline = [](int count, const VTermScreenCell* cells, void* user) {
        static_cast<Emulator*>(user)->scrolled_.push_back(CellsText(cells, count));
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
    if (form_feed_ == FormFeed::kClearsScreen) {
      std::string played;
      for (const char byte : bytes)
        played += byte == '\x0c' ? std::string_view("\x1b[2J\x1b[H") : std::string_view(&byte, 1);
      vterm_input_write(vt_, played.data(), played.size());
    } else {
      vterm_input_write(vt_, bytes.data(), bytes.size());
    }
    vterm_screen_flush_damage(screen_);
  }
  // The window changes its size, as a terminal window dragged by the sysop;
  // lines a shrink pushes off the top do not count as scrolled off.
  void Resize(int rows, int columns) {
    const std::size_t before = scrolled_.size();
    vterm_set_size(vt_, rows, columns);
    vterm_screen_flush_damage(screen_);
    scrolled_.resize(before);
    rows_ = rows;
    columns_ = columns;
  }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // 1-based.
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // The characters of a row as UTF-8, trailing blanks removed.
  std::string RowText(int row) const {
    std::vector<VTermScreenCell> cells;
    for (int column = 1; column <= columns_; ++column) cells.push_back(CellAt(row, column));
    return CellsText(cells.data(), columns_);
  }
  // Every line the terminal has shown, as RowText gives them: the lines
  // scrolled off the top first, then each row of the screen.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = scrolled_;
    for (int row = 1; row <= rows_; ++row) lines.push_back(RowText(row));
    return lines;
  }
  // 0-based, as libvterm gives it.
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursor_visible_; }
  int Bells() const { return bells_; }
  int ScrolledOff() const { return static_cast<int>(scrolled_.size()); }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  FormFeed form_feed_;
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::vector<std::string> scrolled_;
};

inline bool SameColor(const VTermColor& a, const VTermColor& b) {
  if (VTERM_COLOR_IS_INDEXED(&a) != VTERM_COLOR_IS_INDEXED(&b)) return false;
  if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

inline bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
    if (a.chars[i] != b.chars[i]) return false;
    if (a.chars[i] == 0) break;
  }
  return a.width == b.width && SameColor(a.fg, b.fg) && SameColor(a.bg, b.bg) && a.attrs.bold == b.attrs.bold &&
         a.attrs.underline == b.attrs.underline && a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse;
}

}  // namespace pollwick::vterm_testing
