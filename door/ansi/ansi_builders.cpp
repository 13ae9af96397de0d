// ANSI sequences for the caller's terminal, and the colour getters that read
// the console attribute, which doubles as the record of the caller's colours.
#include "door/ansi/ansi_builders.h"

#include <array>
#include <string_view>

namespace pollwick {
namespace {

constexpr std::string_view kIntroducer = "\x1b[";

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) onto
// the ANSI order; foregrounds 8-15 are the bold half of the same colours.
constexpr std::array<std::string_view, 16> kForegroundParts = {
    "0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;37;",
    "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;",
};
constexpr std::array<std::string_view, 8> kBackgroundParts = {
    "40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m",
};

std::string Sequence(std::string_view parameters, char final_letter) {
  std::string out(kIntroducer);
  out += parameters;
  out += final_letter;
  return out;
}

std::string Number(std::int16_t n) { return std::to_string(static_cast<int>(n)); }

}  // namespace

std::string AnsiReset(bool ansi) { return ansi ? Sequence("0", 'm') : std::string(); }

std::string AnsiLocate(bool ansi, std::int16_t row, std::int16_t column) {
  return ansi ? Sequence(Number(row) + ";" + Number(column), 'H') : std::string();
}

std::string AnsiCursorUp(bool ansi, std::int16_t n) {
  return ansi ? Sequence(Number(n), 'A') : std::string();
}

std::string AnsiCursorDown(bool ansi, std::int16_t n) {
  return ansi ? Sequence(Number(n), 'B') : std::string();
}

// An out-of-range colour contributes no part; without a background part the
// sequence has no final letter (every caller passes backgrounds 0-7).
std::string AnsiColor(bool ansi, std::int16_t foreground, std::int16_t background) {
  if (!ansi) return {};
  std::string out(kIntroducer);
  if (foreground >= 0 && foreground < static_cast<int>(kForegroundParts.size())) {
    out += kForegroundParts[static_cast<std::size_t>(foreground)];
  }
  if (background >= 0 && background < static_cast<int>(kBackgroundParts.size())) {
    out += kBackgroundParts[static_cast<std::size_t>(background)];
  }
  return out;
}

std::string AnsiBlink(bool ansi) { return ansi ? Sequence("5", 'm') : std::string(); }

std::int16_t CurrentForeground(const Console& console) {
  return static_cast<std::int16_t>(console.Attribute() & 0x0F);
}

std::int16_t CurrentBackground(const Console& console) {
  return static_cast<std::int16_t>((console.Attribute() >> 4) & 0x07);
}

bool CurrentBlink(const Console& console) { return (console.Attribute() & 0x80) != 0; }

SavedColor CurrentColor(const Console& console) {
  return {CurrentForeground(console), CurrentBackground(console), CurrentBlink(console)};
}

std::string AnsiSavedColor(bool ansi, const SavedColor& color) {
  std::string sequence = AnsiColor(ansi, color.foreground, color.background);
  if (color.blink) sequence += AnsiBlink(ansi);
  return sequence;
}

}  // namespace pollwick
