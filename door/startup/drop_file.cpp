// The drop-file layouts. Values are taken as the BBS wrote them, but for two
// mends: the numbers are kept inside their 16-bit fields, so a wild minutes
// line gives the caller a clamped limit instead of a wrapped one, and the
// caller's texts lose their control bytes.
#include "door/startup/drop_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "door/startup/caller_info.h"
#include "door/text/numeric_value.h"
#include "platform/base/control_bytes.h"
#include "platform/base/fatal_error.h"
#include "platform/files/text_file.h"
#include "platform/line/serial_device.h"

namespace pollwick {

namespace {

constexpr int kDoorSysLines = 52;
constexpr int kDorInfoLines = 12;
constexpr int kChainTxtLines = 32;
constexpr int kDoor32SysLines = 11;

// DOOR32.SYS comm types.
constexpr int kCommLocal = 0;
constexpr int kCommTelnet = 2;

// The location of a caller whose drop file does not say where they call from.
constexpr const char* kUnknownLocation = "(from parts unknown)";

// The first lines of a drop file, numbered from 1.
class DropLines {
 public:
  DropLines(const std::string& path, int count, std::string_view kind) {
    TextFileReader reader;
    if (!reader.Open(path, "drop file")) {
      throw DoorFailure("drop file " + path + ": cannot be opened: " + std::strerror(errno));
    }
    while (static_cast<int>(lines_.size()) < count && !reader.AtEnd()) lines_.push_back(reader.ReadLine());
    if (static_cast<int>(lines_.size()) < count) {
      const std::size_t found = lines_.size();
      throw DoorFailure("drop file " + path + ": " + std::to_string(found) + (found == 1 ? " line" : " lines") +
                        " found, a " + std::string(kind) + " needs " + std::to_string(count));
    }
  }
  const std::string& operator[](int number) const { return lines_[static_cast<std::size_t>(number - 1)]; }
  // A line the door keeps as the caller's text (name, location, connection):
  // it goes into files, reports, the status line and the log, so no control
  // byte of it may.
  std::string Text(int number) const { return WithoutControlBytes((*this)[number]); }

 private:
  std::vector<std::string> lines_;
};

// One minute less than the BBS grants, at most 9999, held in 16 bits.
std::int16_t MinutesFrom(double granted) {
  return RoundToInt16(std::min(granted - 1, static_cast<double>(kMostMinutes)));
}

// The port number from the fourth character of the device on: "COM2:" gives 2.
std::int16_t PortFrom(const std::string& device) {
  return RoundToInt16(NumericValue(device.size() > 3 ? std::string_view(device).substr(3) : std::string_view()));
}

void SetDevice(CallerInfo& caller, std::string device) {
  caller.CommDevice = std::move(device);
  caller.CommPort = PortFrom(caller.CommDevice);
}

// Only a plain node number names the node: BBS packages write other things there.
std::int16_t NodeFrom(std::string_view line) {
  constexpr std::size_t kMostDigits = 4;
  const bool digits = !line.empty() && line.size() <= kMostDigits &&
                      std::all_of(line.begin(), line.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  return digits ? static_cast<std::int16_t>(std::stoi(std::string(line))) : std::int16_t{-1};
}

enum class Link { kPlain, kErrorCorrecting };

Link LinkOf(bool error_correcting) { return error_correcting ? Link::kErrorCorrecting : Link::kPlain; }

// An error-correcting link is marked even on a local speed of 0.
std::string ConnectText(std::string speed, Link link) {
  if (link == Link::kErrorCorrecting) {
    speed += "E";
  } else if (speed == "0") {
    speed = "LOCAL";
  }
  return "(" + speed + ")";
}

}  // namespace

void ReadDoorSys(CallerInfo& caller) {
  const DropLines line(caller.DropFilePath, kDoorSysLines, "DOOR.SYS");
  SetDevice(caller, line[1]);
  caller.ConnectText = ConnectText(line.Text(2), LinkOf(line[38] == "Y"));
  caller.NodeNumber = NodeFrom(line[4]);
  caller.UserName = ProperCaseName(line.Text(10));
  caller.Location = line.Text(11);
  caller.MinutesLeft = MinutesFrom(NumericValue(line[19]));
  if (line[20] == "GR") caller.AnsiEnabled = true;
}

void ReadDorInfo(CallerInfo& caller) {
  const DropLines line(caller.DropFilePath, kDorInfoLines, "DORINFO");
  SetDevice(caller, line[4] + ":");
  const std::string speed_line = line.Text(5);
  caller.ConnectText =
      ConnectText(speed_line.substr(0, speed_line.find(' ')), LinkOf(speed_line.find("-R") != std::string::npos));
  caller.UserName = ProperCaseName(line.Text(7) + " " + line.Text(8));
  caller.Location = line.Text(9);
  if (line[10] == "1") caller.AnsiEnabled = true;
  caller.MinutesLeft = MinutesFrom(NumericValue(line[12]));
}

void ReadChainTxt(CallerInfo& caller) {
  const DropLines line(caller.DropFilePath, kChainTxtLines, "CHAIN.TXT");
  caller.UserName = ProperCaseName(line.Text(3));
  if (line[14] == "1") caller.AnsiEnabled = true;
  caller.MinutesLeft = MinutesFrom(std::trunc(NumericValue(line[16]) / 60));
  const std::string speed = line.Text(20);
  caller.ConnectText = "(" + (NumericValue(speed) <= 0 ? std::string("LOCAL") : speed) + ")";
  SetDevice(caller, "COM" + line[21] + ":");
  caller.Location = kUnknownLocation;
}

namespace {

// Blanks, an optional sign, then a digit (a fraction's point may come first).
bool HoldsNumber(std::string_view line) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  if (line[at] == '+' || line[at] == '-') ++at;
  if (at < line.size() && line[at] == '.') ++at;
  return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]));
}

// What a time line without a number is read as.
constexpr double kPlaceholderMinutes = 60;

// A time line that holds no number is a placeholder (some packages write
// "N/A" there): the caller gets an hour, which the door's cap may lower.
// 0 or fewer minutes put the caller out at once, as in every other kind.
std::int16_t Door32Minutes(const std::string& line, const std::string& path, std::string& note) {
  const std::string value = "drop file " + path + ": line 9 (minutes left) holds \"" + line + "\"";
  if (!HoldsNumber(line)) {
    note = value + ", no number: read as 60 minutes";
    return MinutesFrom(kPlaceholderMinutes);
  }
  const double granted = NumericValue(line);
  if (granted <= 0) note = value + ": the caller is put out at once (time used up)";
  return MinutesFrom(granted);
}

}  // namespace

std::string ReadDoor32Sys(CallerInfo& caller) {
  const DropLines line(caller.DropFilePath, kDoor32SysLines, "DOOR32.SYS");
  const double comm_type = NumericValue(line[1]);
  const bool local_logon = comm_type == kCommLocal && !CommDeviceNamed(1);
  SetDevice(caller, local_logon ? "COM0:" : "COM1:");
  caller.SocketHandle = comm_type == kCommTelnet ? RoundToInt32(NumericValue(line[2])) : -1;
  caller.ConnectText = ConnectText(local_logon ? "0" : line.Text(3), Link::kPlain);
  caller.UserName = ProperCaseName(line.Text(6));
  caller.Location = kUnknownLocation;
  std::string note;
  caller.MinutesLeft = Door32Minutes(line[9], caller.DropFilePath, note);
  if (NumericValue(line[10]) >= 1) caller.AnsiEnabled = true;
  caller.NodeNumber = NodeFrom(line[11]);
  return note;
}

std::string ReadDropFile(CallerInfo& caller) {
  switch (caller.DropFileKind) {
    case 1:  // DOOR.SYS
      ReadDoorSys(caller);
      break;
    case 2:  // DORINFO
      ReadDorInfo(caller);
      break;
    case 3:  // CHAIN.TXT
      ReadChainTxt(caller);
      break;
    case 4:  // DOOR32.SYS
      return ReadDoor32Sys(caller);
    default:
      break;
  }
  return {};
}

std::string ProperCaseName(std::string name) {
  char previous = ' ';  // the first character starts a word
  for (char& ch : name) {
    const char original = ch;
    const bool word_start = previous == ' ';
    if (ch >= 'A' && ch <= 'Z' && !word_start) ch = static_cast<char>(ch + ('a' - 'A'));
    if (ch >= 'a' && ch <= 'z' && word_start) ch = static_cast<char>(ch - ('a' - 'A'));
    previous = original;
  }
  return name;
}

}  // namespace pollwick
