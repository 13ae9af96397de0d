// A frame is read as a whole or not at all, and each of its values is checked
// against its range before the console takes any of it.
#include "platform/watch/watch_protocol.h"

#include <cstdint>

namespace pollwick {

namespace {

constexpr int kBellBytes = 4;

void AppendByte(std::string& out, int value) { out.push_back(static_cast<char>(static_cast<std::uint8_t>(value))); }

// The cast keeps bytes of 0x80 and above positive where char is signed: 0x9B reads as 155, not
// -101.
int ByteAt(std::string_view frame, std::size_t at) { return static_cast<std::uint8_t>(frame[at]); }

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Applies one whole frame; false, with the console untouched, when a value
// is out of its range.
bool ApplyFrame(std::string_view frame, Console& console) {
  // Take passes exactly kScreenFrameSize bytes, so these fixed offsets and the cell offsets below
  // stay inside the frame.
  const int top = ByteAt(frame, 1);
  const int left = ByteAt(frame, 2);
  const int bottom = ByteAt(frame, 3);
  const int right = ByteAt(frame, 4);
  const int row = ByteAt(frame, 5);
  const int column = ByteAt(frame, 6);
  const int shown = ByteAt(frame, 7);
  // bottom and right are held to the top and left just checked: a one-row window passes, top 5
  // with bottom 4 does not. The cursor is held to the screen, not to the window.
  if (frame[0] != kScreenFrameMark || !InRange(top, 1, Console::kRows) || !InRange(bottom, top, Console::kRows) ||
      !InRange(left, 1, Console::kColumns) || !InRange(right, left, Console::kColumns) ||
      !InRange(row, 1, Console::kRows) || !InRange(column, 1, Console::kColumns) || !InRange(shown, 0, 1)) {
    return false;
  }
  unsigned bells = 0;
  // The low byte comes first, so the loop starts from the last: 2, 1, 0, 0 gives 0, 0, 1, then 1 *
  // 256 + 2 = 258.
  for (int i = kBellBytes - 1; i >= 0; --i) bells = (bells << 8) | static_cast<unsigned>(ByteAt(frame, 8 + i));
  console.SetWindow(top, left, bottom, right);
  console.PlaceScreenCursor(row, column);
  console.SetCursor(shown == 1 ? Cursor::kShown : Cursor::kHidden);
  console.SetBellCount(bells);
  std::size_t at = kScreenFrameHeader;
  for (int r = 1; r <= Console::kRows; ++r) {
    for (int c = 1; c <= Console::kColumns; ++c, at += 2) {
      console.SetCell(r, c, Cell{static_cast<std::uint8_t>(frame[at]), static_cast<std::uint8_t>(frame[at + 1])});
    }
  }
  return true;
}

}  // namespace

std::string EncodeScreenFrame(const Console& console) {
  std::string frame;
  frame.reserve(kScreenFrameSize);
  frame.push_back(kScreenFrameMark);
  const TextWindow window = console.Window();
  // ApplyFrame's offsets 1 to 7 rely on this order; change both together.
  for (const int value : {window.top, window.left, window.bottom, window.right, console.ScreenCursorRow(),
                          console.ScreenCursorColumn(), console.CursorVisible() ? 1 : 0}) {
    AppendByte(frame, value);
  }
  const unsigned bells = console.BellCount();
  for (int i = 0; i < kBellBytes; ++i) AppendByte(frame, static_cast<int>((bells >> (8 * i)) & 0xFF));
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      const Cell& cell = console.At(row, column);
      AppendByte(frame, cell.glyph);
      AppendByte(frame, cell.attribute);
    }
  }
  return frame;
}

// Fills pending_ one frame at a time, so a piece may end one frame, hold several more and begin
// another; result still says kNewFrame when the piece ends mid-frame. A bad frame after a good one
// gives kBroken, and the console keeps the good one.
ScreenFrameReader::Result ScreenFrameReader::Take(std::string_view bytes, Console& console) {
  Result result = Result::kNoFrame;
  while (!broken_ && !bytes.empty()) {
    // Never 0, because a full pending_ is cleared below, so each pass uses up at least one byte.
    const std::size_t wanted = kScreenFrameSize - pending_.size();
    const std::size_t taken = bytes.size() < wanted ? bytes.size() : wanted;
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    // Told at the first byte: no need to wait for a frame's worth of bytes.
    broken_ = pending_[0] != kScreenFrameMark;
    if (broken_ || pending_.size() < kScreenFrameSize) break;
    broken_ = !ApplyFrame(pending_, console);
    pending_.clear();
    if (!broken_) result = Result::kNewFrame;
  }
  return broken_ ? Result::kBroken : result;
}

int WatcherInput::Take(std::string_view bytes) {
  int f5_presses = 0;
  for (const char byte : bytes) {
    // Tested before the flag is updated, so it still tells of the previous byte, even one from an
    // earlier call: 0, 0, 63 counts once, 63 alone not at all.
    if (after_extended_ && byte == pc_key::kF5) ++f5_presses;
    after_extended_ = byte == pc_key::kExtended;
  }
  return f5_presses;
}

}  // namespace pollwick
