// The start-up's findings and their texts, one home for the door and for
// pollwick --check.
#include "door/startup/startup_checks.h"

#include "platform/files/files.h"

namespace pollwick {

std::string NamedWithDirectory(const std::string& name) {
  if (name.starts_with('/')) return name;
  return name + " in " + CurrentDirectory();
}

std::string ConfigFileFault(const std::string& name, const std::string& problem) {
  return "config file " + NamedWithDirectory(name) + ": " + problem;
}

std::string LocalSessionRefusal(const CallerInfo& caller, const std::string& reason, bool caller_on_stdio) {
  // A caller may be waiting on a line: the sysop's session there would hand
  // a stranger the sysop's seat, or keep the caller waiting for the idle
  // limit while the console votes as Sysop.
  const std::string& path = caller.DropFilePath;
  const std::string why = caller_on_stdio ? "; a caller on standard input and output never gets the local session"
                                          : "; with a caller's line set (POLLWICK_COMn) the door never falls back "
                                            "to the local session";
  return (path.empty() ? std::string() : "drop file " + path + ": ") + reason + why + " (/L starts it)";
}

void CheckLocalFallBack(const CallerInfo& caller, const std::string& reason, bool caller_line_named,
                        bool caller_on_stdio, Findings& findings) {
  if (caller_line_named) {
    findings.Fault(LocalSessionRefusal(caller, reason, caller_on_stdio));
    return;
  }
  const std::string& path = caller.DropFilePath;
  findings.Note((path.empty() ? std::string("drop file") : "drop file " + path) + ": " + reason + ": local mode");
}

void CheckDropFilePort(const CallerInfo& caller, bool caller_on_stdio, Findings& findings) {
  // A local logon leaves the caller on standard I/O without a line.
  if (caller.CommPort <= 0 && caller_on_stdio) {
    findings.Fault(LocalSessionRefusal(caller, "names no port (" + caller.CommDevice + ")", true));
  }
}

std::string DropFileNotThereYetNote(const std::string& path) {
  return "drop file " + path +
         ": not there yet (the BBS writes it at each call); the caller, the port and the time it gives are not "
         "checked";
}

std::string CommDeviceString(const CallerInfo& caller) {
  return caller.CommDevice + caller.CommSpeed + ",N,8,1,DT" + caller.IrqOption;
}

void NoteEmptyFile(const std::string& what, const std::string& name, Findings& findings) {
  findings.Note(what + " " + name + ": empty: the door would delete it");
}

}  // namespace pollwick
