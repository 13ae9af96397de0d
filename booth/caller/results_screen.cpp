// Builds the results screen; the ANSI and plain rows share their layout and
// differ only in the colour sequences and the bar glyph.
#include "booth/caller/results_screen.h"

#include <algorithm>

#include "booth/reports/vote_shares.h"

#include "door/ansi/ansi_builders.h"
#include "door/ansi/local_ansi.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "door/session/status_line.h"
#include "door/text/line_end.h"
#include "door/text/text_fit.h"

namespace pollwick {

namespace {

constexpr int kNumberWidth = 4;  // "10) "
constexpr int kCountWidth = 6;   // up to 32767, right-aligned
constexpr int kShareWidth = 8;   // "  100.0%", right-aligned
constexpr int kGapWidth = 2;     // between the share and the bar
constexpr int kLongestBar = 30;
// The rows stay off the last column, so no terminal wraps a full row.
constexpr int kRowWidth = 79;
// The widest entry a row has room for beside its number, count and share.
constexpr int kLongestEntry = kRowWidth - kNumberWidth - kCountWidth - kShareWidth - kGapWidth;
constexpr char kAnsiBarGlyph = '\xDB';  // code page 437 full block
constexpr char kPlainBarGlyph = '#';

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string ShareText(int tenths) { return ShareDecimal(tenths) + "%"; }

// An entry padded to width; one too long is cut, keeping a blank at its end
// so its text stays apart from the count.
std::string EntryText(const std::string& item, int width) {
  if (static_cast<int>(item.size()) <= width) return PadRight(item, width);
  return PadRight(item.substr(0, static_cast<std::size_t>(width - 1)), width);
}

void Line(std::string& out, const std::string& text) {
  out += text;
  out += CrLf;
}

}  // namespace

std::string ResultsText(bool ansi, const std::string& title_line, const std::vector<std::string>& choice_items,
                        const std::vector<std::int16_t>& counts) {
  std::vector<std::int16_t> shown(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(choice_items.size()));
  const std::vector<int> shares = ShareTenths(shown);
  std::size_t longest = 0;
  for (const std::string& item : choice_items) longest = std::max(longest, item.size());
  const int largest = shown.empty() ? 0 : *std::max_element(shown.begin(), shown.end());
  const int entry_width = std::min(static_cast<int>(longest), kLongestEntry);
  const int before_bar = kNumberWidth + entry_width + kCountWidth + kShareWidth + kGapWidth;
  const int bar_width = std::clamp(kRowWidth - before_bar, 0, kLongestBar);
  const char glyph = ansi ? kAnsiBarGlyph : kPlainBarGlyph;

  std::string out;
  // In the report's title colour, whatever the screen before it left.
  Line(out, AnsiColor(ansi, 14, 0) + title_line);
  Line(out, "");
  for (std::size_t i = 0; i < choice_items.size(); ++i) {
    const int bar = BarLength(shown[i], largest, bar_width);
    Line(out, AnsiColor(ansi, 15, 0) + PadRight(std::to_string(i + 1) + ")", kNumberWidth) + AnsiColor(ansi, 11, 0) +
                  EntryText(choice_items[i], entry_width) + AnsiColor(ansi, 14, 0) +
                  RightAligned(std::to_string(shown[i]), kCountWidth) +
                  RightAligned(ShareText(shares[i]), kShareWidth) + std::string(kGapWidth, ' ') +
                  AnsiColor(ansi, 9, 0) + std::string(static_cast<std::size_t>(bar), glyph));
  }
  Line(out, "");
  return out;
}

void ShowResultsPage(Door& door, const std::string& title_line, const std::vector<std::string>& choice_items,
                     const std::vector<std::int16_t>& counts, const std::string& note) {
  ClearScreen(door);
  if (!note.empty()) PrintText(door, LineEnd::kCrLf, note);
  PrintText(door, LineEnd::kNone, ResultsText(door.caller.AnsiEnabled, title_line, choice_items, counts));
}

void ShowResults(Door& door, const std::string& press_key_prompt, const std::string& title_line,
                 const std::vector<std::string>& choice_items, const std::vector<std::int16_t>& counts,
                 const std::string& console_note) {
  ShowResultsPage(door, title_line, choice_items, counts, console_note);
  WaitAnyKey(door, press_key_prompt);
}

}  // namespace pollwick
