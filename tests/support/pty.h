// Playing the caller in the platform tests: a pseudo-terminal's master side,
// bytes in and out of a descriptor with short waits, and forked children for
// cases that change process-wide state (signal handlers, standard input and
// output, the time zone).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/line/comm_channel.h"

namespace pollwick::test_support {

inline std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

inline void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// What arrives on fd until n bytes have come or nothing comes for quiet_ms.
inline std::string ReceiveFrom(int fd, std::size_t n, int quiet_ms = 1000) {
  std::string got;
  while (got.size() < n) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, quiet_ms) <= 0 || !(ready.revents & POLLIN)) break;
    char chunk[4096];
    const ssize_t n_read = read(fd, chunk, sizeof chunk);
    if (n_read <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n_read));
  }
  return got;
}

// The byte count reached, or what was there when the time ran out. Bytes travel
// through a pty or pipe asynchronously, hence the short waits.
inline int WaitForBytes(CommChannel& channel, int n, int timeout_ms = 2000) {
  const auto start = std::chrono::steady_clock::now();
  int waiting = channel.BytesWaiting();
  while (waiting < n && MsSince(start) < timeout_ms) {
    SleepMs(2);
    waiting = channel.BytesWaiting();
  }
  return waiting;
}

// A new pseudo-terminal's master, with slave_path set to its slave; -1 when the
// machine gives none.
inline int OpenPtyMaster(std::string& slave_path) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return -1;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return -1;
  }
  slave_path = name;
  return master;
}

// Both ends of a new pseudo-terminal; the slave does not become the
// controlling terminal.
inline bool OpenPtyPair(int& master, int& slave) {
  std::string slave_path;
  master = OpenPtyMaster(slave_path);
  if (master < 0) return false;
  slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  return slave >= 0;
}

// The caller's side of a pseudo-terminal pair; the door opens slave_path.
class PtyCaller {
 public:
  PtyCaller() { master_ = OpenPtyMaster(slave_path_); }
  ~PtyCaller() { HangUp(); }
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;

  bool Ready() const { return master_ >= 0 && !slave_path_.empty(); }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  void Send(std::string_view bytes) const { SendAll(master_, bytes); }
  // Everything the door sent, until n bytes have come or nothing more comes
  // for quiet_ms.
  std::string Receive(std::size_t n, int quiet_ms = 1000) const { return ReceiveFrom(master_, n, quiet_ms); }
  void HangUp() { CloseFd(master_); }

 private:
  int master_ = -1;
  std::string slave_path_;
};

// A forked child running body while the parent plays the caller; Finish gives
// the child's report, "" when every check passed. Given descriptors become
// the child's standard input and output, /dev/null otherwise, so the test
// binary's terminal and signal dispositions stay as they are.
class Child {
 public:
  explicit Child(const std::function<std::string()>& body, int in_fd = -1, int out_fd = -1) {
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ < 0) {
      close(report[0]);
      close(report[1]);
      return;
    }
    if (pid_ == 0) {
      close(report[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(in_fd >= 0 ? in_fd : null, STDIN_FILENO);
      dup2(out_fd >= 0 ? out_fd : null, STDOUT_FILENO);
      std::string result;
      try {
        result = body();
      } catch (const std::exception& error) {
        result = std::string("exception: ") + error.what();
      }
      [[maybe_unused]] const ssize_t ignored = write(report[1], result.data(), result.size());
      _exit(0);
    }
    close(report[1]);
    report_ = report[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) Finish();
  }

  std::string Finish() {
    if (pid_ < 0) return "fork failed";
    std::string result;
    char chunk[512];
    for (ssize_t n; (n = read(report_, chunk, sizeof chunk)) > 0;) result.append(chunk, static_cast<std::size_t>(n));
    close(report_);
    report_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result += " (child ended with status " + std::to_string(status) + ")";
    }
    pid_ = -1;
    return result;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
};

// A child with standard input and output on /dev/null: its report, "" when
// every check passed.
inline std::string InChild(const std::function<std::string()>& body) { return Child(body).Finish(); }

}  // namespace pollwick::test_support
