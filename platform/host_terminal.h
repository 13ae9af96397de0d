// The host terminal behind the local console: the renderer that mirrors the
// console model to standard output, and the keyboard that reads standard input
// raw and decodes the keys of common terminals into PC keys.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace pollwick {

// Turns the console model into terminal bytes: CP437 glyphs as UTF-8,
// attributes as 16-colour SGR with blink, only the cells that changed.
class TerminalRenderer {
 public:
  // Bytes that bring the terminal from the last frame to the console's state.
  // The first frame clears the terminal and draws all 25 rows.
  std::string Render(const Console& console);
  // Bytes that leave the terminal in order: attributes reset, cursor shown,
  // on the line below the door's screen.
  std::string RestoreSequence() const;
  // Forget the last frame, so the next one is drawn in full.
  void Invalidate() { drawn_ = false; }

 private:
  bool drawn_ = false;
  Cell shown_[Console::kRows][Console::kColumns]{};
  int shown_row_ = 0;
  int shown_column_ = 0;
  bool shown_cursor_visible_ = true;
  unsigned bells_ = 0;
};

// Byte sequences of xterm, the Linux console, rxvt, screen and tmux turned into
// PC keys (arrows and F1-F10 as 0 + scan code, Enter 13, Backspace 8). A lone
// Escape is given once no further byte has followed it for kEscapeWaitMs.
class KeyDecoder {
 public:
  static constexpr std::int64_t kEscapeWaitMs = 50;
  void Feed(std::string_view bytes, std::int64_t now_ms);
  // Whether a whole key is ready (a held-back Escape counts once it timed out).
  bool KeyReady(std::int64_t now_ms);
  std::optional<std::string> Take(std::int64_t now_ms);
  bool HasPending() const { return !pending_.empty() || !keys_.empty(); }
  // Milliseconds until held-back bytes (an Escape) are given up, 0 when due,
  // -1 when nothing is held back.
  std::int64_t MsUntilTimeout(std::int64_t now_ms) const;

 private:
  void Decode(std::int64_t now_ms, bool escape_timed_out);
  std::string pending_;
  std::int64_t escape_since_ms_ = 0;  // when the last bytes arrived
  bool after_cr_ = false;             // an LF right after CR is the same Enter
  std::deque<std::string> keys_;
};

// Standard output as the sysop's screen, when it is a terminal.
class HostScreen {
 public:
  explicit HostScreen(int fd);
  ~HostScreen() { Restore(); }
  bool Active() const { return active_; }
  // Writes the changed cells in one write.
  void Flush(const Console& console);
  // Leaves the terminal in order; only writes if something was drawn.
  void Restore();
  // Stop drawing (the caller is on this terminal).
  void Disable();

 private:
  int fd_;
  bool active_ = false;
  bool drawn_ = false;
  TerminalRenderer renderer_;
};

// Standard input as the sysop's keyboard, when it is a terminal. Raw mode is
// set at the first read and restored by Restore and the destructor.
class HostKeyboard : public Keyboard {
 public:
  explicit HostKeyboard(int fd);
  ~HostKeyboard() override { Restore(); }
  bool KeyWaiting() override;
  std::string ReadKey() override;
  // Descriptor to wait on, or -1 when there is no local keyboard.
  int Descriptor() const { return active_ ? fd_ : -1; }
  // Milliseconds until a lone Escape counts as a key, or -1.
  int EscapeWaitMs() const;
  void Restore();
  // No local keyboard (the caller is on this terminal).
  void Disable();

 private:
  void EnterRawMode();
  void Drain();
  void TerminalGone();
  int fd_;
  bool active_ = false;
  bool raw_ = false;
  termios saved_{};
  KeyDecoder decoder_;
};

// Code page 437 byte as UTF-8.
std::string_view Cp437ToUtf8(std::uint8_t byte);

}  // namespace pollwick
