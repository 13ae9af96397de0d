// Fuzz target for the watcher's frame reader, which takes whatever the watch
// socket carries. Input: a count n, n cut bytes, then the socket's bytes.
// Checked: the bytes give the same result and the same console however they
// are cut; once broken the reader stays broken; a console taken from a frame
// encodes back to that very frame; drawing it writes no escape sequence but
// the renderer's control sequences (no OSC, DCS or other string).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "platform/screen/terminal_renderer.h"
#include "platform/watch/watch_protocol.h"
#include "tests/support/byte_cuts.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

struct Reading {
  Console console;
  ScreenFrameReader::Result last = ScreenFrameReader::Result::kNoFrame;
  bool framed = false;
};

void Take(Reading& reading, ScreenFrameReader& reader, std::string_view piece) {
  const bool was_broken = reading.last == ScreenFrameReader::Result::kBroken;
  reading.last = reader.Take(piece, reading.console);
  if (was_broken) Require(reading.last == ScreenFrameReader::Result::kBroken);
  if (reading.last == ScreenFrameReader::Result::kNewFrame) reading.framed = true;
}

void CheckDrawing(const Console& console) {
  TerminalRenderer renderer;
  const std::string out = renderer.Render(console, {});
  for (std::size_t at = 0; at + 1 < out.size(); ++at) {
    if (out[at] == '\x1b') Require(out[at + 1] == '[');
  }
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const std::string cut_bytes = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  Reading whole;
  ScreenFrameReader whole_reader;
  Take(whole, whole_reader, bytes);
  Reading cut;
  ScreenFrameReader cut_reader;
  fuzz_support::InPieces(bytes, fuzz_support::CutsFrom(cut_bytes, bytes.size()),
                         [&](std::string_view piece) { Take(cut, cut_reader, piece); });

  Require(whole.framed == cut.framed);
  const bool broken = whole.last == ScreenFrameReader::Result::kBroken;
  Require(broken == (cut.last == ScreenFrameReader::Result::kBroken));
  Require(EncodeScreenFrame(whole.console) == EncodeScreenFrame(cut.console));
  if (whole.framed && !broken) {
    // The last whole frame in the input is what the console now holds.
    const std::size_t frames = bytes.size() / kScreenFrameSize;
    Require(EncodeScreenFrame(whole.console) == bytes.substr((frames - 1) * kScreenFrameSize, kScreenFrameSize));
  }
  CheckDrawing(whole.console);
  return 0;
}
