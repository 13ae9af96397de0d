// Fuzz target for the local ANSI interpreter and the console model below it.
// Input: four bytes of text window, two of split point, then the bytes sent.
// Checked: the cursor stays in the window and no cell outside it changes;
// the same bytes written whole or in two writes leave the same screen;
// StripAnsi keeps only bytes of its input, in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "door/ansi/local_ansi.h"
#include "platform/screen/console.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

bool SameScreen(const Console& a, const Console& b) {
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      if (!(a.At(row, column) == b.At(row, column))) return false;
    }
  }
  const Console::CursorPlace pa = a.SaveCursorPlace();
  const Console::CursorPlace pb = b.SaveCursorPlace();
  return a.Window() == b.Window() && pa.row == pb.row && pa.column == pb.column &&
         pa.scroll_pending == pb.scroll_pending && a.Attribute() == b.Attribute() && a.BellCount() == b.BellCount() &&
         a.CursorVisible() == b.CursorVisible();
}

void CheckWindow(const Console& console) {
  const TextWindow w = console.Window();
  Require(1 <= w.top && w.top <= w.bottom && w.bottom <= Console::kRows);
  Require(1 <= w.left && w.left <= w.right && w.right <= Console::kColumns);
  Require(w.top <= console.ScreenCursorRow() && console.ScreenCursorRow() <= w.bottom);
  Require(w.left <= console.ScreenCursorColumn() && console.ScreenCursorColumn() <= w.right);
  const Cell blank{};
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      const bool inside = row >= w.top && row <= w.bottom && column >= w.left && column <= w.right;
      if (!inside) Require(console.At(row, column) == blank);
    }
  }
}

bool IsSubsequence(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  for (const char ch : whole) {
    if (at < part.size() && part[at] == ch) ++at;
  }
  return at == part.size();
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const int top = input.ConsumeIntegralInRange(0, Console::kRows + 1);
  const int left = input.ConsumeIntegralInRange(0, Console::kColumns + 1);
  const int bottom = input.ConsumeIntegralInRange(0, Console::kRows + 1);
  const int right = input.ConsumeIntegralInRange(0, Console::kColumns + 1);
  const std::size_t split = input.ConsumeIntegral<std::uint16_t>();
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::size_t cut = bytes.empty() ? 0 : split % (bytes.size() + 1);

  Console whole;
  whole.SetWindow(top, left, bottom, right);
  LocalAnsi whole_local(whole);
  LocalWrite(whole_local, LineEnd::kNone, bytes);
  CheckWindow(whole);

  Console halves;
  halves.SetWindow(top, left, bottom, right);
  LocalAnsi halves_local(halves);
  LocalWrite(halves_local, LineEnd::kNone, std::string_view(bytes).substr(0, cut));
  LocalWrite(halves_local, LineEnd::kNone, std::string_view(bytes).substr(cut));
  Require(SameScreen(whole, halves));
  Require(whole_local.parser.state == halves_local.parser.state);
  Require(whole_local.parser.PendingSequence == halves_local.parser.PendingSequence);

  const std::string stripped = StripAnsi(bytes);
  Require(IsSubsequence(stripped, bytes));
  return 0;
}
