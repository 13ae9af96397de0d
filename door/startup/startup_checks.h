// The start-up's judgements of the configuration file, the drop file and the
// caller's line, as findings (ok, note, fault) with the texts the sysop
// reads: the door's start-up acts on them, pollwick --check prints them.
#pragma once

#include <string>

#include "door/startup/caller_info.h"
#include "platform/base/findings.h"

namespace pollwick {

// A relative name with the directory it was looked for in: the door may have
// been started in another directory than the poll's.
std::string NamedWithDirectory(const std::string& name);
// "config file NAME in DIR: PROBLEM", the line a configuration file that
// cannot be used gives.
std::string ConfigFileFault(const std::string& name, const std::string& problem);

// An unusable drop-file line or kind (reason, from ReadDoorConfig) without
// /L: a note that the door runs in local mode, or, when a caller may be on a
// line, the fault that ends the run.
void CheckLocalFallBack(const CallerInfo& caller, const std::string& reason, bool caller_line_named,
                        bool caller_on_stdio, Findings& findings);
// The drop file once read (ReadDropFile's note, if any): a caller on
// standard I/O whose drop file names no port is a fault.
void CheckDropFilePort(const CallerInfo& caller, bool caller_on_stdio, Findings& findings);
// The fault a caller's line with no local session behind it gives.
std::string LocalSessionRefusal(const CallerInfo& caller, const std::string& reason, bool caller_on_stdio);

// A drop file not there when the door is checked between calls: the BBS
// writes it at each call.
std::string DropFileNotThereYetNote(const std::string& path);

// The device string the start-up builds from the drop file and lines 3-4.
std::string CommDeviceString(const CallerInfo& caller);

// A file the door would delete on the way (an empty one counts as missing):
// a note in read-only mode, which deletes nothing.
void NoteEmptyFile(const std::string& what, const std::string& name, Findings& findings);

}  // namespace pollwick
