// The control bytes the door acts on, by name, and the byte classes of an
// ANSI escape sequence (ECMA-48: parameter, intermediate and final bytes),
// with the length of one key sequence as a terminal sends it. The sysop's
// keyboard decoder and the caller's key splitter measure keys the same way.
#pragma once

#include <cstddef>
#include <string_view>

namespace pollwick {

namespace control {
inline constexpr char kNul = '\0';
inline constexpr char kBell = '\a';
inline constexpr char kBackspace = '\b';
inline constexpr char kLf = '\n';
inline constexpr char kCr = '\r';
inline constexpr char kEsc = '\x1b';
inline constexpr char kDel = '\x7f';
}  // namespace control

constexpr bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
constexpr bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
constexpr bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// No key sequence of a real terminal is this long; a longer one is noise and
// must not hold back the keys behind it.
inline constexpr std::size_t kMaxKeySequenceLength = 32;

struct KeySequence {
  enum class Kind {
    kComplete,    // length bytes make the key
    kIncomplete,  // a prefix: more bytes may complete it
    kBroken,      // not a sequence: the Escape is a key of its own
    kOverlong,    // kMaxKeySequenceLength bytes and still no end
  } kind;
  std::size_t length = 0;
};

// The key sequence at the front of s, which starts with ESC: ESC [ with
// parameters, intermediates and a final byte; ESC O with parameters and a
// final byte (old xterm: ESC O 5 P); the Linux console's ESC [ [ A-E; rxvt's
// ESC [ n $.
KeySequence MeasureKeySequence(std::string_view s);

}  // namespace pollwick
