// The start-up's steps that fill the caller record. Configuration lines that cannot be used never stop
// the door: a bad drop-file line or kind falls back to local mode, a bad
// interrupt line to the port's standard one, a bad speed to 38400.
#include "door/startup/door_config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "door/startup/comm_device.h"
#include "door/startup/drop_file_check.h"
#include "door/text/numeric_value.h"
#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

constexpr const char* kDefaultSpeed = "38400";

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

void StampEntryTime(CallerInfo& caller, Clock& clock) {
  caller.EntryTime = SecondsOfDayFromClockText(clock.TimeOfDay());
  caller.LastActivity = caller.EntryTime;
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return std::string(WithoutLeadingBlanks(tail));
}

std::string ConfigFileName(std::string_view command_tail) {
  const std::string_view tail = WithoutLeadingBlanks(command_tail);
  return std::string(tail.substr(0, tail.find(' ')));
}

namespace {

// A switch counts only after the configuration file name, in any letter case.
bool HasSwitch(std::string_view command_tail, std::string_view name) {
  const std::string_view tail = WithoutLeadingBlanks(command_tail);
  const std::size_t blank = tail.find(' ');
  if (blank == std::string_view::npos) return false;
  std::string rest(tail.substr(blank));
  std::transform(rest.begin(), rest.end(), rest.begin(), AsciiUpper);
  return rest.find(name) != std::string::npos;
}

}  // namespace

bool HasLocalSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/L"); }

bool HasShowResultsSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/S"); }

bool HasUtf8Switch(std::string_view command_tail) { return HasSwitch(command_tail, "/U"); }

bool HasRebuildSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/R"); }

std::string ReadDoorConfig(CallerInfo& caller, ConfigFile& config, const std::string& path) {
  if (!config.Open(path)) {
    throw DoorFailure("config file " + path + ": cannot be opened: " + std::strerror(errno));
  }
  // All four lines are read before any is judged, so the booth always starts at line 5.
  const std::string drop_file = config.RequireLine();
  const std::string kind = config.RequireLine();
  const std::string irq_line = config.RequireLine();
  const std::string speed_line = config.RequireLine();

  caller.DropFilePath = drop_file;
  const std::string problem = DropFileProblem(drop_file);
  if (!UsableFile(caller.DropFilePath, problem)) {
    caller.LocalMode = true;
    return problem.empty() ? "not usable" : problem;
  }
  if (kind != "1" && kind != "2" && kind != "3" && kind != "4") {
    caller.LocalMode = true;
    return "configuration line 2 is not a drop-file kind the door reads (1, 2, 3 or 4)";
  }
  caller.DropFileKind = static_cast<std::int16_t>(kind[0] - '0');

  // Rounded first: a device string only takes a whole interrupt number.
  const std::int16_t irq = RoundToInt16(NumericValue(irq_line));
  if (IsIrqLine(irq)) caller.IrqOption = ",IR" + std::to_string(irq);

  const std::int32_t speed = RoundToInt32(NumericValue(speed_line));
  caller.CommSpeed = IsPortSpeed(speed) ? std::to_string(speed) : kDefaultSpeed;
  return {};
}

void SetLocalDefaults(CallerInfo& caller, const DoorSettings& settings) {
  caller.UserName = "Sysop";
  caller.AnsiEnabled = true;
  caller.ConnectText = "(LOCAL)";
  caller.Location = "local system";
  caller.CommPort = 0;
  caller.CommDevice = "COM0:";
  caller.DropFilePath.clear();
  caller.DropFileKind = 0;
  caller.IrqOption.clear();
  caller.CommSpeed = kDefaultSpeed;
  const std::int16_t cap = settings.DoorMinutesCap;
  caller.MinutesLeft = (cap > 0 && cap < kMostMinutes) ? cap : kMostMinutes;
  caller.SecondsLeft = static_cast<std::int32_t>(caller.MinutesLeft) * 60 + 59;
}

}  // namespace pollwick
