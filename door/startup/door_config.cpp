// The start-up's steps that fill the caller record. Configuration lines that cannot be used never stop
// the door: a bad drop-file line or kind falls back to local mode, a bad
// interrupt line to the port's standard one, a bad speed to 38400.
#include "door/startup/door_config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "door/startup/comm_device.h"
#include "door/startup/drop_file_check.h"
#include "door/startup/startup_checks.h"
#include "door/text/numeric_value.h"
#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

constexpr const char* kDefaultSpeed = "38400";

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The word split into two-letter switches, upper-cased; nothing when the
// word holds anything else.
std::optional<std::vector<std::string>> SwitchesOf(std::string_view word) {
  constexpr std::string_view kSwitchLetters = "LUSRC";
  // An even length guarantees that each slash has a letter after it in the loop below. "/L/u"
  // gives "/L" and "/U"; "/LS" is turned away here.
  if (word.empty() || word.size() % 2 != 0) return std::nullopt;
  std::vector<std::string> switches;
  for (std::size_t at = 0; at < word.size(); at += 2) {
    const char letter = AsciiUpper(word[at + 1]);
    // One bad pair rejects the whole word, so "/L/X" does not count as "/L" either.
    if (word[at] != '/' || kSwitchLetters.find(letter) == std::string_view::npos) return std::nullopt;
    switches.push_back(std::string{'/', letter});
  }
  return switches;
}

}  // namespace

void StampEntryTime(CallerInfo& caller, Clock& clock) {
  // Both fields come from a single clock reading, so the caller starts with no idle time.
  caller.EntryTime = SecondsOfDayFromClockText(clock.TimeOfDay());
  caller.LastActivity = caller.EntryTime;
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // An empty first argument would leave a blank at the front.
  return std::string(WithoutLeadingBlanks(tail));
}

std::vector<std::string> CommandWords(std::string_view command_tail) {
  std::vector<std::string> words;
  std::string_view rest = WithoutLeadingBlanks(command_tail);
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    words.emplace_back(rest.substr(0, blank));
    // Skipping the whole run of blanks keeps empty words out of the list; without a further blank,
    // rest becomes empty and ends the loop.
    rest = blank == std::string_view::npos ? std::string_view() : WithoutLeadingBlanks(rest.substr(blank));
  }
  return words;
}

bool IsSwitchWord(std::string_view word) { return SwitchesOf(word).has_value(); }

std::string ConfigFileName(std::string_view command_tail) {
  const std::string_view tail = WithoutLeadingBlanks(command_tail);
  // Cuts at the same blank as CommandWords, so this equals its first word, or "" for an empty
  // tail.
  return std::string(tail.substr(0, tail.find(' ')));
}

namespace {

// A switch counts only in a switch word after the configuration file name.
bool HasSwitch(std::string_view command_tail, std::string_view name) {
  const std::vector<std::string> words = CommandWords(command_tail);
  // Starts at 1 because word 0 is the file name, even if it looks like "/L".
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto switches = SwitchesOf(words[i]);
    if (switches && std::find(switches->begin(), switches->end(), name) != switches->end()) return true;
  }
  return false;
}

}  // namespace

bool HasLocalSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/L"); }

bool HasShowResultsSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/S"); }

bool HasUtf8Switch(std::string_view command_tail) { return HasSwitch(command_tail, "/U"); }

bool HasRebuildSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/R"); }

bool HasChangeVoteSwitch(std::string_view command_tail) { return HasSwitch(command_tail, "/C"); }

namespace {

struct KitLines {
  std::string drop_file;
  std::string kind;
  std::string irq;
  std::string speed;
};

KitLines ReadKitLines(ConfigFile& config, const std::string& path) {
  if (!config.Open(path)) {
    throw DoorFailure("config file " + path + ": cannot be opened: " + std::strerror(errno));
  }
  // All four lines are read before any is judged, so the booth always starts at line 5.
  KitLines lines;
  lines.drop_file = config.RequireLine();
  lines.kind = config.RequireLine();
  lines.irq = config.RequireLine();
  lines.speed = config.RequireLine();
  return lines;
}

// Compares the exact text, so "01" or "1 " is refused; a line that passes is one digit, which lets
// the readers below take kind[0] - '0'.
bool IsKindLine(const std::string& kind) { return kind == "1" || kind == "2" || kind == "3" || kind == "4"; }

// Lines 3 and 4.
void SetLineOptions(CallerInfo& caller, const KitLines& lines) {
  // Rounded first: a device string only takes a whole interrupt number.
  const std::int16_t irq = RoundToInt16(NumericValue(lines.irq));
  // Any other value adds no ",IR" part, which ParseCommDevice reports as irq 0; 5 gives ",IR5".
  if (IsIrqLine(irq)) caller.IrqOption = ",IR" + std::to_string(irq);

  const std::int32_t speed = RoundToInt32(NumericValue(lines.speed));
  // The speed is spelled anew from the number, so the device string gets plain digits that
  // ParseCommDevice accepts.
  caller.CommSpeed = IsPortSpeed(speed) ? std::to_string(speed) : kDefaultSpeed;
}

}  // namespace

// Returns why the run became local, or "" when the drop file can be used. On failure only
// LocalMode is switched here; the other local values wait for SetLocalDefaults.
std::string ReadDoorConfig(CallerInfo& caller, ConfigFile& config, const std::string& path, CheckMode mode) {
  const KitLines lines = ReadKitLines(config, path);
  caller.DropFilePath = lines.drop_file;
  const std::string problem = DropFileProblem(lines.drop_file);
  if (!UsableFile(caller.DropFilePath, problem, mode)) {
    caller.LocalMode = true;
    // The result must not be empty here, since "" means success.
    return problem.empty() ? "not usable" : problem;
  }
  if (!IsKindLine(lines.kind)) {
    caller.LocalMode = true;
    return "configuration line 2 is not a drop-file kind the door reads (1, 2, 3 or 4)";
  }
  caller.DropFileKind = static_cast<std::int16_t>(lines.kind[0] - '0');
  SetLineOptions(caller, lines);
  return {};
}

// Unlike the overload above, this leaves LocalMode alone: false means no usable drop file, and
// findings holds the reason.
bool ReadDoorConfig(CallerInfo& caller, ConfigFile& config, const std::string& path, const DropFileWord& named,
                    CheckMode mode, Findings& findings) {
  const KitLines lines = ReadKitLines(config, path);
  caller.DropFilePath = named.path;
  const std::string problem = FileProblem(named.path);
  const std::string what = "drop file " + named.path + " (" + named.word + ")";
  // In a read-only check a file that does not exist yet is a note, not a fault, though the result
  // is still false.
  if (!problem.empty() && mode == CheckMode::kReadOnly && !FindPath(named.path).exists) {
    findings.Note(DropFileNotThereYetNote(named.path));
    return false;
  }
  if (problem == kEmptyFileProblem && mode == CheckMode::kReadOnly) NoteEmptyFile("drop file", named.path, findings);
  if (!UsableFile(named.path, problem, mode)) {
    findings.Fault(what + ": " + problem + "; a drop file named on the command line is never left for local mode");
    return false;
  }
  int kind = DropFileKindOfName(named.path);
  if (kind == 0 && !IsKindLine(lines.kind)) {
    findings.Fault(what +
                   ": its name does not tell its kind and configuration line 2 names none the door reads "
                   "(1, 2, 3 or 4)");
    return false;
  }
  if (kind == 0) {
    kind = lines.kind[0] - '0';
  } else if (!lines.kind.empty() && lines.kind != std::to_string(kind)) {
    findings.Note(what + ": read as kind " + std::to_string(kind) + " (" + DropFileKindName(kind) +
                  ") by its name; configuration line 2 says " + lines.kind);
  }
  caller.DropFileKind = static_cast<std::int16_t>(kind);
  SetLineOptions(caller, lines);
  return true;
}

void SetTimeLimit(CallerInfo& caller, const DoorSettings& settings) {
  const std::int16_t cap = settings.DoorMinutesCap;
  // A cap of 0 or less means no cap, and a cap never lengthens the call: 45 minutes under a cap of
  // 30 become 30, or 1859 seconds below.
  if (cap > 0 && caller.MinutesLeft > cap) caller.MinutesLeft = cap;
  caller.SecondsLeft = static_cast<std::int32_t>(caller.MinutesLeft) * 60 + 59;
  // Must come last, as it overwrites the minutes and seconds just worked out.
  if (caller.LocalMode) SetLocalDefaults(caller, settings);
}

// Leaves SecurityLevel alone, because CallerSecurityLevel goes by LocalMode, which the code
// calling this has to have set.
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
  // Drop-file minutes play no part here: a cap of 60 gives 60, while no cap or one above 9999
  // gives 9999, the most the status line can show.
  caller.MinutesLeft = (cap > 0 && cap < kMostMinutes) ? cap : kMostMinutes;
  caller.SecondsLeft = static_cast<std::int32_t>(caller.MinutesLeft) * 60 + 59;
}

}  // namespace pollwick
