// The drop file and the caller's line as the door's start-up takes them,
// looked at without opening the line.
#include "booth/tools/check_caller.h"

#include <optional>

#include "booth/config/door_settings.h"
#include "booth/tools/check_printout.h"
#include "door/session/session_time.h"
#include "door/startup/comm_device.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file.h"
#include "door/startup/drop_file_check.h"
#include "door/startup/drop_file_word.h"
#include "door/startup/startup_checks.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/line_check.h"

namespace pollwick {

namespace {

// Reached from CheckDropFile only once ReadDropFile has returned, so local mode never gets here.
void ReportCaller(const CallerInfo& caller, Findings& report) {
  report.Ok("drop file " + caller.DropFilePath + " found as " + ResolvePath(caller.DropFilePath) + ", kind " +
            std::to_string(caller.DropFileKind) + " (" + DropFileKindName(caller.DropFileKind) + ")");
  report.Ok("caller " + ShownText(caller.UserName) + " from " + ShownText(caller.Location) + ", connection " +
            ShownText(caller.ConnectText) + ", " + (caller.AnsiEnabled ? "ANSI" : "no ANSI"));
  report.Ok("port " + caller.CommDevice + " at " + caller.CommSpeed + " (device string " + CommDeviceString(caller) +
            ")");
}

// The limit comes from TimeLimitSeconds, so ReportTimeLimit calls SetTimeLimit before this.
void ReportTime(const CallerInfo& caller, Findings& report) {
  const std::int32_t seconds = TimeLimitSeconds(caller);
  // Zero and negative limits are reported alike; returning here keeps a negative remainder out of
  // the minutes and seconds below.
  if (seconds <= 0) {
    report.Ok("time: none left; the door puts the caller out at once");
    return;
  }
  const char* why = caller.MinutesLeft == 0 ? " (the drop file's minutes less one are 0: 59 s)"
                                            : " (the drop file's minutes less one)";
  // The limit is split into whole minutes and the rest: 125 seconds reads as 2 min 5 s.
  report.Ok("time: the caller may stay " + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) +
            " s" + why);
}

// The port the drop file names, looked at without opening it.
void CheckCallerPort(const CallerInfo& caller, Findings& report) {
  // Local mode and a missing port both return before the device string is parsed, so neither can
  // end in a fault over a device that is not needed.
  if (caller.LocalMode) {
    report.Ok("none: local mode, the sysop's screen and keyboard");
    return;
  }
  if (caller.CommPort <= 0) {
    report.Ok("none: the drop file names no port (" + caller.CommDevice + ", a logon at the BBS's console)");
    return;
  }
  // Zero counts as a handle; only a negative value means none. There is no return here, because
  // the port below is still checked as the line to fall back on.
  if (caller.SocketHandle >= 0) {
    report.Ok("DOOR32.SYS line 2: socket handle " + std::to_string(caller.SocketHandle) +
              ", taken when the door runs if it is a connected socket of the door's own; otherwise the caller is "
              "on the port below");
  }
  // A DoorFailure becomes a fault in the report, so the rest of the check still runs.
  try {
    const CommDeviceSpec spec = ParseCommDevice(CommDeviceString(caller));
    report.Ok(CheckCommLine(spec.port, spec.speed));
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
  }
}

}  // namespace

// Lines 1-4, then local mode or the drop file, as DoorStartup takes them.
DropFileChecked CheckDropFile(const std::string& name, const std::string& tail, CallerInfo& caller, ConfigFile& config,
                              CheckReport& report) {
  report.Section("drop file");
  const bool local_switch = HasLocalSwitch(tail);
  // With /L the standard streams are not asked about at all, and the answer stays false.
  const bool caller_on_stdio = !local_switch && AnyCallerOnStandardIo();
  // The report may already hold faults from earlier sections, so success is judged by whether this
  // count grows, not by its being zero.
  const int faults_before = report.Faults();
  try {
    const std::optional<DropFileWord> named = FindDropFileWord(CommandWords(tail));
    std::string reason;
    bool read = false;
    if (named && !local_switch) {
      // A false return with a new fault does not leave here: no branch below applies, and the
      // count at the end gives kStopped.
      read = ReadDoorConfig(caller, config, name, *named, CheckMode::kReadOnly, report);
      // Not there yet between calls: the check goes on without a caller.
      if (!read && report.Faults() == faults_before) return DropFileChecked::kNotThereYet;
    } else {
      // This form also serves a named drop file under /L; the word is then only noted as ignored.
      reason = ReadDoorConfig(caller, config, name, CheckMode::kReadOnly);
      if (named) report.Note(DropFileWordIgnoredNote(*named));
      read = !local_switch && !caller.LocalMode;
    }
    // Setting LocalMode here also makes ReportTimeLimit and CheckCallerPort treat the sysop as the
    // caller.
    if (local_switch) {
      caller.LocalMode = true;
      report.Ok("/L: local mode, the sysop is the caller; no drop file is read");
    } else if (!named && caller.LocalMode && reason == kNoSuchFileProblem) {
      report.Note(DropFileNotThereYetNote(caller.DropFilePath));
      return DropFileChecked::kNotThereYet;
    } else if (!named && caller.LocalMode) {
      if (reason == kEmptyFileProblem) NoteEmptyFile("drop file", caller.DropFilePath, report);
      CheckLocalFallBack(caller, reason, AnyCallerLineNamed(), caller_on_stdio, report);
    } else if (read) {
      // The note is held back so that it follows the caller's lines.
      const std::string note = ReadDropFile(caller);
      ReportCaller(caller, report);
      if (!note.empty()) report.Note(note);
      CheckDropFilePort(caller, caller_on_stdio, report);
    }
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
  }
  // With 2 faults before, 2 now gives kRead and 3 gives kStopped.
  return report.Faults() == faults_before ? DropFileChecked::kRead : DropFileChecked::kStopped;
}

void ReportTimeLimit(CallerInfo& caller, DropFileChecked drop_file, Findings& report) {
  // This test comes before the LocalMode one because a missing drop file can leave LocalMode set.
  if (drop_file == DropFileChecked::kNotThereYet) return;
  DoorSettings settings;
  FillDoorSettings(settings);
  SetTimeLimit(caller, settings);
  // In local mode the limit is still set on the caller; only the report line is left out.
  if (!caller.LocalMode) ReportTime(caller, report);
}

// What the door would open for the caller; without the drop file, only the
// watch view.
void CheckCallerLine(const CallerInfo& caller, DropFileChecked drop_file, Findings& report) {
  report.Section("caller's line");
  // After kStopped the port is skipped too, while the watch line is checked in every case.
  if (drop_file == DropFileChecked::kRead) CheckCallerPort(caller, report);
  CheckWatchLine(report);
}

}  // namespace pollwick
