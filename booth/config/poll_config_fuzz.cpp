// Fuzz target for the configuration reader: the kit's lines 1-4 and the
// booth's lines 5-24 from one file in a private directory. Checked: four
// lines are read exactly when the file has them; no line holds a line end or
// Ctrl-Z; a remote set-up has a drop-file kind of 1-4, a port speed and an
// interrupt option of its own form; line 5 holds options exactly when it is
// an option line; the choices are at most ten, each framed by blanks.
#include <cstdint>
#include <string>
#include <vector>

#include "booth/config/poll_config.h"
#include "door/startup/caller_info.h"
#include "door/startup/comm_device.h"
#include "door/startup/config_file.h"
#include "door/startup/door_config.h"
#include "platform/base/fatal_error.h"
#include "tests/support/dos_text_lines.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"

namespace {

using pollwick::fuzz_support::Require;

bool IsLineText(const std::string& line) { return line.find_first_of("\r\n\x1a") == std::string::npos; }

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  const auto& dir = fuzz_support::FuzzDir::Get();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  dir.Write("poll.cfg", bytes);
  const std::size_t lines = fuzz_support::DosTextLineCount(bytes);

  CallerInfo caller;
  ConfigFile config;
  try {
    ReadDoorConfig(caller, config, dir.PathOf("poll.cfg"));
  } catch (const DoorFailure&) {
    Require(lines < 4);
    return 0;
  }
  Require(lines >= 4);
  Require(config.LinesRead() == 4);
  Require(IsLineText(caller.DropFilePath));
  if (!caller.LocalMode) {
    Require(caller.DropFileKind >= 1 && caller.DropFileKind <= 4);
    Require(IsDigits(caller.CommSpeed) && IsPortSpeed(std::stoi(caller.CommSpeed)));
    if (!caller.IrqOption.empty()) {
      Require(caller.IrqOption.rfind(",IR", 0) == 0 && IsIrqLine(std::stoi(caller.IrqOption.substr(3))));
    }
  }

  const auto next_line = [&] { return config.NextLine(); };
  const PollConfig poll = ReadPollConfig(next_line);
  for (const std::string* line : {&poll.BaseName, &poll.TabulationAnsiPath, &poll.TitleLine, &poll.FooterLine}) {
    Require(IsLineText(*line));
  }
  // Line 5: options exactly when it is an option line; each one read, or the
  // line's fault named; a line that is not one says nothing.
  const LineOptions& options = poll.Options;
  Require(options.present == IsOptionLine(poll.Reserved5));
  if (!options.present) Require(!options.closes && !options.level && !options.writein && options.fault.empty());
  Require(options.fault.empty() || options.fault.starts_with("line 5: "));
  if (options.closes) Require(ParseIsoDate(options.closes->Iso()) == options.closes);
  const std::vector<std::string> choices = ReadChoiceItems(next_line);
  Require(choices.size() <= static_cast<std::size_t>(kChoiceLines));
  for (const std::string& choice : choices) {
    Require(choice.size() >= 2 && choice.front() == ' ' && choice.back() == ' ' && IsLineText(choice));
  }
  Require(config.NextLine().empty() || lines > 24);
  return 0;
}
