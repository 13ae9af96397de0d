// The BBS drop files the door reads to learn who the caller is: DOOR.SYS
// (kind 1), DORINFO (kind 2), CHAIN.TXT (kind 3) and DOOR32.SYS (kind 4).
// Each kind is read to its fixed number of lines; a shorter file is a
// DoorFailure.
#pragma once

#include <string>

namespace pollwick {

struct CallerInfo;

// Reads the caller's DropFilePath with the reader of DropFileKind; another
// kind reads nothing. Fills UserName, Location, ConnectText, AnsiEnabled,
// CommDevice, CommPort, MinutesLeft and NodeNumber. The answer is a note for
// the sysop about a value read in place of a placeholder, or "".
std::string ReadDropFile(CallerInfo& caller);
void ReadDoorSys(CallerInfo& caller);
void ReadDorInfo(CallerInfo& caller);
void ReadChainTxt(CallerInfo& caller);
// Also sets SocketHandle for a telnet caller. Comm type 0 is a local logon
// (port 0) unless the sysop named a line for port 1. A time line (9) that
// holds no number reads as 60 minutes, as BBS packages write placeholders
// there; such a line, and one of 0 or fewer minutes, gives the note in the
// answer ("" otherwise).
std::string ReadDoor32Sys(CallerInfo& caller);

// First letter of every blank-separated word in capitals, the other letters
// small: "JOHN Q. PUBLIC" gives "John Q. Public".
std::string ProperCaseName(std::string name);

}  // namespace pollwick
