#include "platform/watch/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pollwick {
namespace {

// Every part of the console a watcher draws from.
void ExpectSameScreen(const Console& shown, const Console& original) {
  EXPECT_EQ(shown.Window(), original.Window());
  EXPECT_EQ(shown.ScreenCursorRow(), original.ScreenCursorRow());
  EXPECT_EQ(shown.ScreenCursorColumn(), original.ScreenCursorColumn());
  EXPECT_EQ(shown.CursorVisible(), original.CursorVisible());
  EXPECT_EQ(shown.BellCount(), original.BellCount());
  int differing = 0;
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      if (!(shown.At(row, column) == original.At(row, column))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "cells differ";
}

TEST(WatchProtocolTest, F5IsReadWhereverTheBytesAreCut) {
  const std::string f5("\0\x3f", 2);
  const std::string stream = "x" + f5 + "\x1b[A" + f5 + std::string("\0x", 2);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    WatcherInput input;
    EXPECT_EQ(input.Take(stream.substr(0, cut)) + input.Take(stream.substr(cut)), 2) << "cut at " << cut;
  }
}

TEST(WatchProtocolTest, FramesCutAnywhereRebuildTheDoorsConsole) {
  Console first;
  first.SetColors(14, 1);
  first.Write("Caller's name: \x1b]52;c;AAAA\x07\x1b[2J\x9b");  // a hostile name is only glyphs here
  Console second = first;
  second.SetWindow(1, 1, 23, 80);
  second.Locate(23, 80);
  second.SetCursor(Cursor::kHidden);
  second.Write("\x07\x07");
  const std::string frames = EncodeScreenFrame(first) + EncodeScreenFrame(second);
  ASSERT_EQ(frames.size(), 2 * kScreenFrameSize);
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, kScreenFrameHeader, kScreenFrameSize - 1,
                                kScreenFrameSize, kScreenFrameSize + 7, 2 * kScreenFrameSize - 1}) {
    SCOPED_TRACE(cut);
    Console watcher;
    ScreenFrameReader reader;
    const ScreenFrameReader::Result before = reader.Take(frames.substr(0, cut), watcher);
    EXPECT_EQ(before,
              cut >= kScreenFrameSize ? ScreenFrameReader::Result::kNewFrame : ScreenFrameReader::Result::kNoFrame);
    if (cut >= kScreenFrameSize) ExpectSameScreen(watcher, first);
    EXPECT_EQ(reader.Take(frames.substr(cut), watcher), ScreenFrameReader::Result::kNewFrame);
    ExpectSameScreen(watcher, second);
  }
}

TEST(WatchProtocolTest, BytesThatAreNoFrameAreRefusedAndNothingIsTaken) {
  const std::string good = EncodeScreenFrame(Console{});
  const struct {
    const char* name;
    std::size_t at;
    char value;
  } cases[] = {
      {"terminal bytes", 0, '\x1b'}, {"window top 0", 1, 0},   {"window bottom above top", 3, 0},
      {"window right 81", 4, 81},    {"cursor row 26", 5, 26}, {"cursor column 0", 6, 0},
      {"cursor shown 2", 7, 2},
  };
  for (const auto& c : cases) {
    std::string frame = good;
    frame[c.at] = c.value;
    Console watcher;
    watcher.Write("before");
    const Console untouched = watcher;
    ScreenFrameReader reader;
    EXPECT_EQ(reader.Take(frame, watcher), ScreenFrameReader::Result::kBroken) << c.name;
    ExpectSameScreen(watcher, untouched);
    EXPECT_EQ(reader.Take(good, watcher), ScreenFrameReader::Result::kBroken) << c.name << ": read on after it";
  }
  // Terminal bytes are told from a frame at once, not after 4012 of them.
  Console watcher;
  ScreenFrameReader reader;
  EXPECT_EQ(reader.Take("]2;title", watcher), ScreenFrameReader::Result::kBroken);
}

}  // namespace
}  // namespace pollwick
