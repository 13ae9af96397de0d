// What the door benchmarks share: a scratch directory with a poll's files, a
// caller on a raw pseudo-terminal, the door started as a BBS starts it (the
// caller's line named by POLLWICK_COM1, a DOOR.SYS drop file) and colour art
// to show. Only the binary's command line and its files are used, so the
// benchmarks measure the program whatever its insides look like.
//
// The door is the `pollwick` beside the benchmark binary, or the one that
// POLLWICK_BINARY names. Scratch directories go under TMPDIR (else /tmp).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/drop_file_lines.h"
#include "tests/support/exec_vectors.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/temp_dir.h"

namespace pollwick::bench {

using SteadyClock = std::chrono::steady_clock;

inline double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

inline std::string DoorBinary() {
  if (const char* named = std::getenv("POLLWICK_BINARY"); named != nullptr && *named != '\0') return named;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pollwick").string();
}

// ---- Files -------------------------------------------------------------------

inline void WriteFile(const std::string& path, std::string_view bytes) {
  if (!test_support::WriteBytes(path, bytes)) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) { return test_support::ReadBytes(path).value_or(""); }

using test_support::CrLfLines;

class ScratchDir {
 public:
  ScratchDir() : dir_("pollwick-bench") {
    if (dir_.path().empty()) throw std::runtime_error(dir_.error());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return dir_.path(); }
  std::string PathOf(const std::string& name) const { return dir_.PathOf(name); }
  void Write(const std::string& name, std::string_view bytes) const { WriteFile(PathOf(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFile(PathOf(name)); }
  void Remove(const std::string& name) const { std::filesystem::remove(PathOf(name)); }

 private:
  test_support::TempDir dir_;
};

// ---- The poll ------------------------------------------------------------------

// The poll's configuration: DOOR.SYS, base name "poll", the four reports in
// the poll's directory, four choices.
inline constexpr const char* kChoices[] = {"Threaded messages", "Door games", "File areas", "Live chat"};
inline constexpr const char* kVoterFile = "poll.log";
inline constexpr const char* kTallyFile = "poll.tab";
inline constexpr const char* kReports[] = {"results.ans", "results.txt", "votelog.ans", "votelog.txt"};
inline constexpr const char* kCallerName = "BENCH CALLER";

// A poll's configuration: its base name, its four reports (tabulations,
// then voting logs, ANSI before plain) and its title.
inline std::string PollConfigOf(const std::string& base, const std::vector<std::string>& reports,
                                const std::string& title) {
  std::vector<std::string> lines{"DOOR.SYS", "1", "4", "38400", "", "", "", base};
  lines.insert(lines.end(), reports.begin(), reports.end());
  lines.push_back(title);
  lines.emplace_back("Results are rewritten after every vote.");
  for (const char* choice : kChoices) lines.emplace_back(choice);
  return CrLfLines(lines);
}

inline std::string PollConfig() {
  return PollConfigOf("poll", {kReports[0], kReports[1], kReports[2], kReports[3]}, "What makes a BBS worth calling?");
}

// The DOOR.SYS of an ANSI caller on COM1 with an hour left.
inline std::string DoorSys(const std::string& name) {
  return CrLfLines(test_support::DoorSysLines("COM1:", name, "Springfield, USA", true));
}

// One 52-byte voter record, from the tests' one encoder of the poll's bytes.
inline std::string VoterRecord(const std::string& name, const std::string& date, int choice) {
  return test_support::VoterRecordBytes({name, date, choice});
}

// k earlier voters with distinct names (none is kCallerName), written through
// a small buffer so the benchmark process stays small.
inline std::vector<int> WriteVoterFile(const std::string& path, int k) {
  std::vector<int> counts(std::size(kChoices), 0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  for (int i = 0; i < k; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "Caller number %07d of Springfield", i + 1);
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", 1 + i % 12, 1 + i % 28, 1995 + i % 5);
    const int choice = 1 + (i * 7 + i / 3) % static_cast<int>(std::size(kChoices));
    ++counts[static_cast<std::size_t>(choice - 1)];
    block += VoterRecord(name, date, choice);
    if (block.size() >= 52 * 1024) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return counts;
}

using test_support::TallyBytes;

// ---- Colour art ------------------------------------------------------------------

// Deterministic ANSI art: colour changes (bold, 8 foregrounds, 8
// backgrounds), CP437 shading and block characters, long runs of printable
// text, cursor moves forward, up and to a place, CR LF at every line end, so a
// long piece scrolls. No line is wider than 79 columns.
class ArtWriter {
 public:
  explicit ArtWriter(std::uint32_t seed = 1) : state_(seed) {}

  std::string Line() {
    std::string line;
    int column = 0;
    while (column < 72) {
      const int width = 79 - column;
      switch (Next(10)) {
        case 0:
        case 1:
          line += "\x1b[" + std::to_string(Next(2)) + ";" + std::to_string(30 + Next(8)) + ";" +
                  std::to_string(40 + Next(8)) + "m";
          break;
        case 2:
          line += "\x1b[" + std::to_string(30 + Next(8)) + "m";
          break;
        case 3:
        case 4:
        case 5: {  // shading and blocks
          static constexpr unsigned char kBlocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
          const int run = std::min(width, 1 + Next(16));
          const unsigned char block = kBlocks[Next(8)];
          line.append(static_cast<std::size_t>(run), static_cast<char>(block));
          column += run;
          break;
        }
        case 6:
        case 7:
        case 8: {  // printable text
          static constexpr std::string_view kWords =
              "the quick brown fox jumps over the lazy dog while a modem sings at 2400 baud ";
          const int run = std::min(width, 8 + Next(40));
          const auto from = static_cast<std::size_t>(Next(static_cast<int>(kWords.size())));
          for (int i = 0; i < run; ++i) line.push_back(kWords[(from + static_cast<std::size_t>(i)) % kWords.size()]);
          column += run;
          break;
        }
        default: {  // cursor moves
          const int move = Next(6);
          if (move < 4) {
            const int run = std::min(width, 1 + Next(6));
            line += "\x1b[" + std::to_string(run) + "C";
            column += run;
          } else if (move == 4) {
            line += "\x1b[A";
          } else {
            line += "\x1b[" + std::to_string(1 + Next(23)) + ";" + std::to_string(1 + column) + "H";
          }
          break;
        }
      }
    }
    if (Next(8) == 0) line += "\x1b[0m";
    return line + "\r\n";
  }

  // At least `size` bytes of whole lines.
  std::string AtLeast(std::size_t size) {
    std::string art;
    while (art.size() < size) art += Line();
    return art;
  }

  // Exactly `size` bytes of whole lines: art lines while they fit, then a
  // plain line of shading that fills the rest.
  std::string Exactly(std::size_t size) {
    std::string art;
    for (;;) {
      std::string line = Line();
      if (art.size() + line.size() + 2 + 4 + 1 > size) break;
      art += line;
    }
    std::string last = "\x1b[0m";
    last.append(size - art.size() - last.size() - 2, static_cast<char>(0xB1));
    // Keep that line within the screen's width: break it with CR LF.
    std::string wrapped;
    std::size_t column = 0;
    for (char ch : last) {
      if (column == 78) {
        wrapped.back() = '\r';
        wrapped += '\n';
        column = 0;
      }
      wrapped += ch;
      ++column;
    }
    return art + wrapped + "\r\n";
  }

 private:
  int Next(int below) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(below));
  }
  std::uint32_t state_;
};

// ---- The caller's line and the door ---------------------------------------------

// A pseudo-terminal pair of 80x25 in raw mode (a byte sent is a byte received).
// The slave stays open here too, so the master never reads as hung up.
class CallerPty {
 public:
  CallerPty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B38400);
    if (openpty(&master_, &slave_, nullptr, &raw, &size) != 0) throw std::runtime_error("openpty failed");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_path_ = ttyname(slave_);
  }
  ~CallerPty() {
    close(master_);
    close(slave_);
  }
  CallerPty(const CallerPty&) = delete;
  CallerPty& operator=(const CallerPty&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  const std::string& Received() const { return received_; }
  void Send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to the caller's pty failed");
    }
  }
  // Reads what has arrived; waits up to `wait_ms` for the first byte.
  bool Take(int wait_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, wait_ms) <= 0) return false;
    char buffer[65536];
    bool got = false;
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        received_.append(buffer, static_cast<std::size_t>(n));
        got = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return got;
    }
  }
  // Reads until `count` bytes have arrived in all; false after `limit_ms`
  // without a byte.
  bool TakeUntil(std::size_t count, int limit_ms = 5000) {
    while (received_.size() < count) {
      if (!Take(limit_ms)) return false;
    }
    return true;
  }
  // Reads until nothing has come for `quiet_ms`.
  void TakeUntilQuiet(int quiet_ms) {
    while (Take(quiet_ms)) {}
  }
  void Forget() { received_.clear(); }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  std::string received_;
};

struct Ended {
  int status = 0;
  rusage usage{};
};

// Starts a program in `dir` with standard input and output on /dev/null and
// standard error into "stderr.txt"; `com1` becomes POLLWICK_COM1 when given,
// `stdout_path` replaces standard output when given, `stdin_fd` standard
// input when not -1, `stdout_fd` standard output when not -1, and
// `extra_environment` is added to the environment.
inline pid_t Spawn(const ScratchDir& dir, std::vector<std::string> argv_strings, const std::string& com1 = "",
                   const std::string& stdout_path = "", int stdin_fd = -1,
                   const std::vector<std::string>& extra_environment = {}, int stdout_fd = -1) {
  std::vector<std::string> environment = test_support::EnvironmentWithoutPollwick();
  if (!com1.empty()) environment.push_back("POLLWICK_COM1=" + com1);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  const std::vector<char*> argv = test_support::NullTerminated(argv_strings);
  const std::vector<char*> envp = test_support::NullTerminated(environment);
  const std::string& directory = dir.path();
  const std::string error_path = dir.PathOf("stderr.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null_fd = open("/dev/null", O_RDWR);
    const int out_fd = stdout_path.empty() ? null_fd : open(stdout_path.c_str(), O_WRONLY | O_NOCTTY);
    const int error_fd = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(stdin_fd >= 0 ? stdin_fd : null_fd, STDIN_FILENO);
    dup2(stdout_fd >= 0 ? stdout_fd : out_fd, STDOUT_FILENO);
    dup2(error_fd, STDERR_FILENO);
    close_range(3, ~0U, 0);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

inline Ended Reap(pid_t pid) {
  Ended ended;
  while (wait4(pid, &ended.status, 0, &ended.usage) < 0 && errno == EINTR) {}
  return ended;
}

inline void KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  Reap(pid);
}

// The door for the caller on `pty`, started with "poll.cfg".
inline pid_t StartDoor(const ScratchDir& dir, const CallerPty& pty) {
  return Spawn(dir, {DoorBinary(), "poll.cfg"}, pty.SlavePath());
}

// The door's peak memory doing the least it can: the usage text and out.
inline long DoorFloorKb(const ScratchDir& dir) { return Reap(Spawn(dir, {DoorBinary()})).usage.ru_maxrss; }

// Everything the caller receives from the start up to the ballot list, with
// the first entry highlighted: the door is run once and given time to finish
// drawing. Empty when the door ended instead.
inline std::string BallotBytes(const ScratchDir& dir) {
  CallerPty pty;
  const pid_t pid = StartDoor(dir, pty);
  pty.TakeUntilQuiet(400);
  std::string bytes = pty.Received();
  int status = 0;
  const bool ended = waitpid(pid, &status, WNOHANG) == pid;
  if (!ended) KillAndReap(pid);
  if (ended || bytes.find(kChoices[std::size(kChoices) - 1]) == std::string::npos) return {};
  return bytes;
}

// Seconds from the door's start until the caller has received `expected`;
// nothing when something else arrived. The door is left waiting at the
// ballot for `then` (may be empty: the door is killed).
template <typename Then>
std::optional<double> TimeToBallot(const ScratchDir& dir, const std::string& expected, Then then) {
  CallerPty pty;
  const auto start = SteadyClock::now();
  const pid_t pid = StartDoor(dir, pty);
  const bool arrived = pty.TakeUntil(expected.size());
  const auto drawn = SteadyClock::now();
  if (!arrived || pty.Received() != expected) {
    KillAndReap(pid);
    return std::nullopt;
  }
  then(pid, pty);
  return Seconds(drawn - start);
}

inline std::optional<double> TimeToBallot(const ScratchDir& dir, const std::string& expected) {
  return TimeToBallot(dir, expected, [](pid_t pid, CallerPty&) { KillAndReap(pid); });
}

}  // namespace pollwick::bench
