// Lines for the sysop. The choice between standard error and pollwick.log is
// made for each line, as the caller's line may be opened between two lines.
#include "platform/os/sysop_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/control_bytes.h"

namespace pollwick {

namespace {

// What a descriptor or a path is: a terminal or serial device by its device
// number (every open of a pty's slave is the same line), anything else by
// its inode.
struct LineIdentity {
  bool device;
  dev_t rdev;
  dev_t dev;
  ino_t ino;

  bool operator==(const LineIdentity&) const = default;
};

LineIdentity IdentityOf(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return {true, info.st_rdev, 0, 0};
  return {false, 0, info.st_dev, info.st_ino};
}

std::vector<LineIdentity>& CallerLines() {
  static std::vector<LineIdentity> lines;
  return lines;
}

std::vector<std::string>& HeldLines() {
  static std::vector<std::string> lines;
  return lines;
}

SysopLines& Mode() {
  static SysopLines mode = SysopLines::kWrittenAtOnce;
  return mode;
}

void Remember(const struct stat& info) {
  const LineIdentity identity = IdentityOf(info);
  for (const LineIdentity& known : CallerLines()) {
    if (known == identity) return;
  }
  CallerLines().push_back(identity);
}

// A closed standard error is no way to the sysop either.
bool StandardErrorReachesSysop() {
  struct stat info {};
  if (::fstat(STDERR_FILENO, &info) != 0) return false;
  const LineIdentity identity = IdentityOf(info);
  for (const LineIdentity& caller : CallerLines()) {
    if (caller == identity) return false;
  }
  return true;
}

bool WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string DateAndTime() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t length = ::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S ", &local);
  return std::string(text, length);
}

// One write per line, so lines of several nodes sharing the log never mix.
void AppendToLog(const std::string& line) {
  const int fd = ::open(kSysopLogName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;  // there is no other way to the sysop left
  WriteWhole(fd, DateAndTime() + line);
  ::close(fd);
}

}  // namespace

void TellSysop(std::string_view text) {
  const std::string line = "pollwick: " + QuotedForSysop(text) + "\n";
  if (!StandardErrorReachesSysop()) {
    AppendToLog(line);
  } else if (Mode() == SysopLines::kHeld) {
    HeldLines().push_back(line);
  } else if (!WriteWhole(STDERR_FILENO, line)) {
    AppendToLog(line);
  }
}

void MarkCallerDescriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0) Remember(info);
}

void MarkCallerDevice(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) Remember(info);
}

void SetSysopLines(SysopLines mode) { Mode() = mode; }

void ReleaseSysopLines() {
  Mode() = SysopLines::kWrittenAtOnce;
  std::vector<std::string> held;
  held.swap(HeldLines());
  for (const std::string& line : held) {
    // Written as it would have been at once; the caller's line may have
    // become known meanwhile.
    if (!StandardErrorReachesSysop() || !WriteWhole(STDERR_FILENO, line)) AppendToLog(line);
  }
}

}  // namespace pollwick
