// The local ANSI interpreter: a four-state parser that shows plain text on the
// console, hands complete sequences to AnsiExecute and shows broken ones as
// text. StripAnsi runs the same table with a state of its own.
#include "door/ansi/local_ansi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "door/text/line_end.h"
#include "platform/base/ansi_bytes.h"

namespace pollwick {
namespace {

using control::kBackspace;
using control::kCr;
using control::kEsc;
using control::kLf;

// The bytes that end a run of plain glyphs: the ones the interpreter acts on
// in plain text (ESC opens a sequence, CR, LF and BS move the cursor) and the
// console's own control bytes. Every other byte is shown as it is.
struct RunEndingBytes {
  bool ends[256] = {};
  constexpr RunEndingBytes() {
    for (const char ch : {kEsc, kCr, kLf, kBackspace}) ends[static_cast<unsigned char>(ch)] = true;
    for (int byte = 0; byte < 256; ++byte) {
      if (Console::IsControlByte(static_cast<std::uint8_t>(byte))) ends[byte] = true;
    }
  }
};
constexpr RunEndingBytes kRunEndingBytes;

bool IsLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

bool IsParameterChar(char ch) { return (ch >= '0' && ch <= '9') || ch == '?' || ch == '=' || ch == ';'; }

// Every byte that can end a run lies below a blank, so eight bytes at a time
// that hold none below it are passed over whole.
static_assert([] {
  for (int byte = ' '; byte < 256; ++byte) {
    if (kRunEndingBytes.ends[byte]) return false;
  }
  return true;
}());

bool HoldsAByteBelowBlank(std::uint64_t eight) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  return ((eight - kOnes * ' ') & ~eight & kHighBits) != 0;
}

std::size_t PlainRunEnd(std::string_view text, std::size_t at) {
  constexpr std::size_t kEight = sizeof(std::uint64_t);
  while (at < text.size()) {
    if (at + kEight <= text.size()) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, text.data() + at, kEight);
      if (!HoldsAByteBelowBlank(eight)) {
        at += kEight;
        continue;
      }
    }
    const std::size_t stop = std::min(at + kEight, text.size());
    for (; at < stop; ++at) {
      if (kRunEndingBytes.ends[static_cast<unsigned char>(text[at])]) return at;
    }
  }
  return at;
}

// The length of a sequence that starts at `at` and ends within `text` with
// nothing in it that the parser would act on or break at (0 when there is
// none): the parser would take it byte by byte to the same end.
std::size_t WholeSequenceLength(std::string_view text, std::size_t at) {
  if (text[at] != kEsc || at + 1 >= text.size() || text[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < text.size() && IsParameterChar(text[end])) ++end;
  if (end == text.size() || !IsLetter(text[end])) return 0;
  return end - at + 1;
}

// One character through the parser. show receives text for the screen, run the
// body of a finished sequence (without ESC "[").
template <typename Show, typename Run>
void Step(AnsiParser& parser, char ch, Show show, Run run) {
  std::string& pending = parser.PendingSequence;
  // A sequence broken by ch is not lost: its characters appear as text.
  auto show_broken = [&] {
    pending += ch;
    show(pending);
    pending.clear();
    parser.state = ParserState::kText;
  };
  switch (parser.state) {
    case ParserState::kText:
      if (ch == kEsc) {
        pending.assign(1, kEsc);
        parser.state = ParserState::kEscape;
      } else {
        show(std::string_view(&ch, 1));
      }
      return;
    case ParserState::kEscape:
      if (ch == '[') {
        pending += ch;
        parser.state = ParserState::kBracket;
      } else if (ch == kEsc) {
        // The first ESC was not a sequence after all; the second may open one.
        show(pending);
      } else {
        show_broken();
      }
      return;
    case ParserState::kBracket:
    case ParserState::kParameters:
      if (IsLetter(ch)) {
        pending += ch;
        run(std::string_view(pending).substr(2));
        pending.clear();
        parser.state = ParserState::kText;
      } else if (IsParameterChar(ch)) {
        pending += ch;
        parser.state = ParserState::kParameters;
      } else {
        show_broken();
      }
      return;
  }
}

}  // namespace

void LocalWrite(LocalAnsi& local, LineEnd end, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Outside a sequence, a run of plain glyphs goes to the console in one
    // piece and a whole sequence to AnsiExecute at once, as byte by byte.
    if (local.parser.state == ParserState::kText) {
      if (const std::size_t run_end = PlainRunEnd(text, at); run_end > at) {
        local.console.WriteGlyphs(text.substr(at, run_end - at));
        at = run_end;
        continue;
      }
      if (const std::size_t length = WholeSequenceLength(text, at); length > 0) {
        AnsiExecute(local.console, local.saved, text.substr(at + 2, length - 2));
        at += length;
        continue;
      }
    }
    LocalWriteChar(local, text[at++]);
  }
  if (end == LineEnd::kCrLf) {
    for (const char ch : CrLf) LocalWriteChar(local, ch);
  }
}

void LocalWriteChar(LocalAnsi& local, char ch) {
  // CR, LF and BS act at once, even inside a sequence, which then carries on.
  switch (ch) {
    case kCr:
      local.console.CarriageReturn();
      return;
    case kLf:
      local.console.LineFeed();
      return;
    case kBackspace:
      local.console.Backspace();
      return;
    default:
      break;
  }
  Step(
      local.parser, ch, [&](std::string_view text) { local.console.Write(text); },
      [&](std::string_view body) { AnsiExecute(local.console, local.saved, body); });
}

std::string StripAnsi(std::string_view text) {
  AnsiParser parser;
  std::string out;
  for (const char ch : text) {
    Step(
        parser, ch, [&](std::string_view shown) { out += shown; }, [](std::string_view) {});
  }
  return out;  // an unfinished sequence at the end stays in the parser, dropped
}

}  // namespace pollwick
