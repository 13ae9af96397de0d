// Fuzz target for the line editor on the simulated machine: a remote caller
// sends the input's bytes in bursts (a burst's length from the input; several
// keys in one read, CR LF and CR NUL as a line-mode client sends them), one
// burst at each wait the door makes with no key queued, and hangs up when
// they run out. The limit, end mode, echo style, mask and allowed set come
// from the input too. Checked: the text fits the limit, holds only allowed
// bytes and no Enter, CR or Backspace; the end mode's condition holds when it
// returns (an Enter, CR or lone LF, among the bytes sent so far where the
// mode ends on one);
// and what
// the caller was shown, with each "\b \b" taken as an erase, is the text in
// the echo style chosen (never more than the mask for a masked input, only
// erases when nothing is echoed). The run happens in a private directory,
// where a lost carrier logs its line.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/door.h"
#include "door/session/door_exit.h"
#include "door/session/line_input.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"
#include "tests/support/sim_platform.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

// What the caller's screen holds after the echo.
std::string Shown(const std::string& received) {
  std::string shown;
  for (std::size_t i = 0; i < received.size(); ++i) {
    if (received.compare(i, 3, "\b \b") == 0) {
      Require(!shown.empty());  // never erases what was there before the input
      shown.pop_back();
      i += 2;
    } else {
      shown += received[i];
    }
  }
  return shown;
}

std::string Expected(const std::string& text, EchoStyle echo, char mask) {
  switch (echo) {
    case EchoStyle::kAsTyped:
      return text;
    case EchoStyle::kUpperCase:
      return UpperCaseCp437(text);
    case EchoStyle::kLowerCase:
      return LowerCaseCp437(text);
    case EchoStyle::kNothing:
      return {};
    case EchoStyle::kMask:
      return std::string(text.size(), mask);
  }
  return text;
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  fuzz_support::FuzzDir::Get();
  FuzzedDataProvider input(data, size);
  const auto max_length = input.ConsumeIntegralInRange<std::int16_t>(-2, 40);
  const auto mode = input.ConsumeIntegralInRange<std::int16_t>(0, 5);
  const auto echo = static_cast<EchoStyle>(input.ConsumeIntegralInRange(0, 4));
  char mask = input.ConsumeIntegral<char>();
  if (mask == '\b') mask = '*';  // a Backspace mask would read as an erase
  const bool keep_type_ahead = input.ConsumeBool();
  const std::string allowed = input.ConsumeRandomLengthString(16);
  // Burst lengths, taken in turn; none: one byte a burst.
  const std::string bursts = input.ConsumeRandomLengthString(16);
  const std::string keys = input.ConsumeRemainingBytesAsString();

  SimPlatform platform;
  Door door(platform);
  door.settings.KeepTypeAhead = keep_type_ahead;
  door.caller.MinutesLeft = 60;
  door.caller.SecondsLeft = 60 * 60 + 59;
  door.caller.EntryTime = platform.clock().SecondsOfDay();
  door.caller.LastActivity = door.caller.EntryTime;
  door.caller.CommPort = 1;
  door.line.Open(platform.OpenComm(1, 38400));
  SimCommChannel& caller = *platform.caller();
  std::size_t next = 0;
  std::size_t burst = 0;
  platform.on_wait = [&] {
    if (next == keys.size()) {
      caller.HangUp();
      return;
    }
    std::size_t length = 1;
    if (!bursts.empty()) length = 1 + static_cast<unsigned char>(bursts[burst++ % bursts.size()]) % 12;
    length = std::min(length, keys.size() - next);
    caller.Send(std::string_view(keys).substr(next, length));
    next += length;
  };

  std::string text;
  try {
    text = InputLine(door, "", max_length, static_cast<EndMode>(mode), allowed, echo, mask);
  } catch (const DoorExit& exit) {
    Require(exit.code == exit_code::kCarrierLost && next == keys.size());
    return 0;
  }
  const std::size_t limit = max_length < 1 ? 1 : static_cast<std::size_t>(max_length);
  Require(text.size() <= limit);
  Require(text.find_first_of("\b\r\x7f") == std::string::npos);
  if (!allowed.empty()) Require(text.find_first_not_of(allowed) == std::string::npos);
  const bool full = text.size() == limit;
  // The Enter that ended the input (CR, or an LF without a CR before it) was
  // among the bytes sent so far.
  const bool enter = keys.find_first_of("\r\n") < next;
  switch (static_cast<EndMode>(mode)) {
    case EndMode::kEnterOrFull:
      Require(enter || full);
      break;
    case EndMode::kEnterWhenFull:
      Require(enter && full);
      break;
    case EndMode::kFull:
      Require(full);
      break;
    default:
      Require(enter);
      break;
  }
  if (echo == EchoStyle::kNothing) {
    // Backspace writes its erase even where nothing was shown, as every other
    // echo style does: the caller gets only erases.
    const std::string& received = caller.Received();
    Require(received.size() % 3 == 0);
    for (std::size_t i = 0; i < received.size(); i += 3) Require(received.compare(i, 3, "\b \b") == 0);
  } else {
    Require(Shown(caller.Received()) == Expected(text, echo, mask));
  }
  return 0;
}
