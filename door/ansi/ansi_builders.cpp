// ANSI sequences for the caller's terminal, and the colour getters that read
// the console attribute, which doubles as the record of the caller's colours.
#include "door/ansi/ansi_builders.h"

#include <string_view>

#include "platform/screen/attribute.h"

namespace pollwick {
namespace {

constexpr std::string_view kIntroducer = "\x1b[";

constexpr int kForegroundColors = 16;  // 8-15: the bold half of the same colours
constexpr int kBackgroundColors = 8;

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

std::string AnsiCursorUp(bool ansi, std::int16_t n) { return ansi ? Sequence(Number(n), 'A') : std::string(); }

std::string AnsiCursorDown(bool ansi, std::int16_t n) { return ansi ? Sequence(Number(n), 'B') : std::string(); }

// An out-of-range colour contributes no part; without a background part the
// sequence has no final letter (every caller passes backgrounds 0-7).
std::string AnsiColor(bool ansi, std::int16_t foreground, std::int16_t background) {
  if (!ansi) return {};
  std::string out(kIntroducer);
  if (foreground >= 0 && foreground < kForegroundColors) {
    out += foreground < 8 ? "0;3" : "1;3";
    out += std::to_string(AnsiColorOfPc(foreground % 8));
    out += ';';
  }
  if (background >= 0 && background < kBackgroundColors) {
    out += '4';
    out += std::to_string(AnsiColorOfPc(background));
    out += 'm';
  }
  return out;
}

std::string AnsiBlink(bool ansi) { return ansi ? Sequence("5", 'm') : std::string(); }

std::int16_t CurrentForeground(const Console& console) {
  return static_cast<std::int16_t>(AttributeForeground(console.Attribute()));
}

std::int16_t CurrentBackground(const Console& console) {
  return static_cast<std::int16_t>(AttributeBackground(console.Attribute()));
}

bool CurrentBlink(const Console& console) { return AttributeBlinks(console.Attribute()); }

SavedColor CurrentColor(const Console& console) {
  return {CurrentForeground(console), CurrentBackground(console), CurrentBlink(console)};
}

std::string AnsiSavedColor(bool ansi, const SavedColor& color) {
  std::string sequence = AnsiColor(ansi, color.foreground, color.background);
  if (color.blink) sequence += AnsiBlink(ansi);
  return sequence;
}

}  // namespace pollwick
