// The ballot screens --new writes: rows 1-7 above the list, each row written
// out with blanks (no cursor moves), so the screen shows the same on the
// console, on the caller's terminal and in a text viewer.
#include "booth/tools/new_poll_screens.h"

#include <cstddef>

#include "door/ansi/ansi_builders.h"
#include "door/text/line_end.h"

namespace pollwick {

namespace {

// The frame stays clear of column 80, where some terminals wrap at once.
constexpr std::size_t kWidestFrame = 78;
constexpr std::size_t kScreenColumns = 80;
// Two blanks each side of the title inside the frame.
constexpr std::size_t kTitlePadding = 2;

struct Frame {
  char top_left, top_right, bottom_left, bottom_right, across, down;
};
// CP437 double lines: 201 187 200 188 205 186.
constexpr Frame kBoxFrame{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
constexpr Frame kAsciiFrame{'+', '+', '+', '+', '-', '|'};

constexpr char kAnsiHint[] = "Use the arrow keys to choose, then press Enter.";
constexpr char kPlainHint[] = "Type the number of your choice and press Enter.";

struct Colors {
  std::string frame, title, hint, reset;
};

std::string Centred(std::size_t width) { return std::string((kScreenColumns - width) / 2, ' '); }

// Seven rows: blank, the frame's three rows, blank, the hint, blank.
std::string Screen(std::string_view title, const Frame& f, const Colors& c, std::string_view hint) {
  const std::string shown(title.substr(0, kWidestFrame - 2 - 2 * kTitlePadding));
  const std::size_t inside = shown.size() + 2 * kTitlePadding;
  const std::string margin = Centred(inside + 2);
  const std::string pad(kTitlePadding, ' ');
  const std::string rule(inside, f.across);
  const std::string rows[kBallotScreenRows] = {
      c.reset,
      margin + c.frame + f.top_left + rule + f.top_right + c.reset,
      margin + c.frame + f.down + c.title + pad + shown + pad + c.frame + f.down + c.reset,
      margin + c.frame + f.bottom_left + rule + f.bottom_right + c.reset,
      "",
      Centred(hint.size()) + c.hint + std::string(hint) + c.reset,
      "",
  };
  std::string screen;
  for (const std::string& row : rows) {
    screen += row;
    screen += CrLf;
  }
  return screen;
}

}  // namespace

std::string AnsiBallotScreen(std::string_view title) {
  const Colors colors{AnsiColor(true, 11, 1), AnsiColor(true, 15, 1), AnsiColor(true, 7, 0), AnsiReset(true)};
  return Screen(title, kBoxFrame, colors, kAnsiHint);
}

std::string PlainBallotScreen(std::string_view title) { return Screen(title, kAsciiFrame, Colors{}, kPlainHint); }

}  // namespace pollwick
