// The door's start-up: configuration lines 1-4, local mode or the BBS drop
// file, the caller's time limit, the caller's line and the first screen; the
// usage screen when no configuration file is named.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pollwick {

class CommChannel;
struct Door;

// command_tail: the arguments after the program name, joined by blanks.
void DoorStartup(Door& door, std::string_view command_tail);
// The caller's line on the channel, its writes stopped at the time limit.
void UseCallerChannel(Door& door, std::unique_ptr<CommChannel> channel);
// The next unread configuration line, "" once the file is at its end.
std::string NextConfigLine(Door& door);
// The usage screen on the local console, then the end of the run with the
// code (0 when no configuration file was named); a sysop_note also goes to the
// sysop's channel once the terminal is restored.
[[noreturn]] void ShowUsage(Door& door, const std::string& sysop_note = {}, int code = 0);

}  // namespace pollwick
