// The one way a line reaches the sysop: "pollwick: " and the text on standard
// error, or, when standard error is the caller's line (a BBS that runs the
// door on a pty or socket with all three standard descriptors), the same
// line with the date and time in front in pollwick.log in the current
// directory. Nothing meant for the sysop ever reaches the caller.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

inline constexpr const char* kSysopLogName = "pollwick.log";

// One line for the sysop; text has no "pollwick: " and no line end. Control
// bytes it quotes are spelt out (QuotedForSysop).
void TellSysop(std::string_view text);

// What the caller's line is, so that a line for the sysop never goes there:
// an open descriptor of it, or the device a POLLWICK_COMn names before it
// is opened. The marks last for the run.
void MarkCallerDescriptor(int fd);
void MarkCallerDevice(const std::string& path);

// While the sysop's screen is drawn on the terminal standard error also
// writes to, lines wait (a line in the middle would tear the screen);
// ReleaseSysopLines writes them once the terminal is restored, and later
// lines go out at once.
enum class SysopLines { kHeld, kWrittenAtOnce };
void SetSysopLines(SysopLines mode);
void ReleaseSysopLines();

}  // namespace pollwick
