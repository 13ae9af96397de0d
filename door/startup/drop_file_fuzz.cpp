// Fuzz target for the four drop-file readers (DOOR.SYS, DORINFO, CHAIN.TXT,
// DOOR32.SYS). Input: one byte choosing the kind, then the file's bytes,
// written to a file in a private directory. Checked: a file with its kind's
// number of lines is read and a shorter one is a DoorFailure; the minutes stay
// within the status line's four digits; the name comes out proper-cased and
// the connection in parentheses; no control byte is left in the name, the
// location or the connection; a DOOR32.SYS gives line 0 or 1.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/startup/caller_info.h"
#include "door/startup/drop_file.h"
#include "platform/base/control_bytes.h"
#include "platform/base/fatal_error.h"
#include "tests/support/dos_text_lines.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"

namespace {

using pollwick::fuzz_support::Require;

constexpr std::size_t kLinesOfKind[] = {0, 52, 12, 32, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  const auto& dir = fuzz_support::FuzzDir::Get();
  FuzzedDataProvider input(data, size);
  const int kind = input.ConsumeIntegralInRange(1, 4);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  dir.Write("drop.txt", bytes);

  CallerInfo caller;
  caller.DropFilePath = dir.PathOf("drop.txt");
  caller.DropFileKind = static_cast<std::int16_t>(kind);
  const bool enough_lines = fuzz_support::DosTextLineCount(bytes) >= kLinesOfKind[kind];
  try {
    ReadDropFile(caller);
  } catch (const DoorFailure&) {
    Require(!enough_lines);
    return 0;
  }
  Require(enough_lines);
  Require(caller.MinutesLeft <= kMostMinutes);
  Require(caller.UserName == ProperCaseName(caller.UserName));
  Require(caller.ConnectText.size() >= 2 && caller.ConnectText.front() == '(' && caller.ConnectText.back() == ')');
  for (const std::string* text : {&caller.UserName, &caller.Location, &caller.ConnectText}) {
    Require(std::none_of(text->begin(), text->end(), IsControlByte));
  }
  if (kind != 1) Require(!caller.CommDevice.empty() && caller.CommDevice.back() == ':');
  if (kind == 4) {
    Require(caller.CommDevice == "COM0:" || caller.CommDevice == "COM1:");
    Require(caller.CommPort == (caller.CommDevice == "COM1:" ? 1 : 0));
  }
  return 0;
}
