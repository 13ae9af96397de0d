// What the paired benchmarks share: the in-tree baseline programs beside the
// benchmark binary, a run of any program until the caller has received what
// it should, and the door's system calls from its start to its first look at
// the caller's line once a screen is drawn (through strace).
#pragma once

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "tests/bench/door_run.h"

namespace pollwick::bench {

// A baseline program built beside the benchmark binary.
inline std::string BaselineProgram(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Seconds from the start of `argv` (the caller's line on `pty`) until the
// caller has received `expected`; nothing when other bytes arrived. The
// program is then killed.
inline std::optional<double> TimeToBytes(const ScratchDir& dir, CallerPty& pty, const std::vector<std::string>& argv,
                                         const std::string& expected, const std::vector<std::string>& env = {},
                                         const std::string& com1 = "") {
  const auto start = SteadyClock::now();
  const pid_t pid = Spawn(dir, argv, com1.empty() ? pty.SlavePath() : com1, "", -1, env);
  const bool arrived = pty.TakeUntil(expected.size());
  const auto drawn = SteadyClock::now();
  KillAndReap(pid);
  if (!arrived || pty.Received().compare(0, expected.size(), expected) != 0) return std::nullopt;
  return Seconds(drawn - start);
}

// What the caller receives from the start until the door has been quiet for
// 400 ms; empty unless it holds `must_hold`.
inline std::string QuietBytes(const ScratchDir& dir, const std::vector<std::string>& argv, const std::string& must_hold,
                              const std::vector<std::string>& env = {}) {
  CallerPty pty;
  const pid_t pid = Spawn(dir, argv, pty.SlavePath(), "", -1, env);
  pty.TakeUntilQuiet(400);
  KillAndReap(pid);
  return pty.Received().find(must_hold) == std::string::npos ? std::string() : pty.Received();
}

// The system calls of one run, from exec to the first read or poll of the
// caller's line after the door's last write to it.
struct SyscallCount {
  int total = 0;
  std::map<std::string, int> by_name;
  std::vector<std::size_t> line_writes;  // the bytes of each write to the line
};

inline std::optional<SyscallCount> CountTrace(const std::string& trace_path, const std::string& line_path) {
  std::ifstream in(trace_path);
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  static const std::regex kCall(R"(^(?:\d+ +)?([a-z_0-9]+)\((.*)\)\s+= (-?\d+|\?))");
  struct Call {
    std::string name, args;
    long result;
  };
  std::vector<Call> calls;
  int line_fd = -1;
  for (const std::string& text : lines) {
    std::smatch m;
    if (!std::regex_search(text, m, kCall)) continue;  // signals, exits, resumptions
    const long result = m[3] == "?" ? 0 : std::stol(m[3]);
    calls.push_back({m[1], m[2], result});
    if (line_fd < 0 && m[1] == "openat" && m[2].str().find('"' + line_path + '"') != std::string::npos) {
      line_fd = static_cast<int>(result);
    }
  }
  if (line_fd < 0) return std::nullopt;
  const std::string as_first = std::to_string(line_fd) + ",";
  const std::string as_poll = "fd=" + std::to_string(line_fd) + ",";
  std::size_t last_write = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if ((calls[i].name == "write" || calls[i].name == "sendto") && calls[i].args.starts_with(as_first) &&
        calls[i].result > 0) {
      last_write = i;
    }
  }
  SyscallCount count;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    ++count.total;
    ++count.by_name[call.name];
    if ((call.name == "write" || call.name == "sendto") && call.args.starts_with(as_first) && call.result > 0) {
      count.line_writes.push_back(static_cast<std::size_t>(call.result));
    }
    const bool looks = ((call.name == "read" || call.name == "recvfrom") && call.args.starts_with(as_first)) ||
                       ((call.name == "poll" || call.name == "ppoll") && call.args.find(as_poll) != std::string::npos);
    if (i > last_write && looks) return count;
  }
  return std::nullopt;
}

inline bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The door's calls up to the drawn screen `expected`, run under strace.
inline std::optional<SyscallCount> TraceToScreen(const ScratchDir& dir, const std::vector<std::string>& door_argv,
                                                 const std::string& expected) {
  CallerPty pty;
  std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-o", dir.PathOf("trace.txt")};
  argv.insert(argv.end(), door_argv.begin(), door_argv.end());
  const pid_t pid = Spawn(dir, argv, pty.SlavePath());
  const bool arrived = pty.TakeUntil(expected.size(), 10000);
  pty.TakeUntilQuiet(200);
  KillAndReap(pid);
  if (!arrived || pty.Received() != expected) return std::nullopt;
  return CountTrace(dir.PathOf("trace.txt"), pty.SlavePath());
}

// Writes "name count" lines, most frequent first, beside the benchmark's
// output when POLLWICK_BENCH_OUT names a directory.
inline void SaveSyscalls(const std::string& title, const SyscallCount& count) {
  const char* out = std::getenv("POLLWICK_BENCH_OUT");
  if (out == nullptr || *out == '\0') return;
  std::vector<std::pair<int, std::string>> rows;
  for (const auto& [name, n] : count.by_name) rows.emplace_back(n, name);
  std::sort(rows.rbegin(), rows.rend());
  std::ofstream file(std::string(out) + "/syscalls-" + title + ".txt", std::ios::trunc);
  file << count.total << " total\n";
  for (const auto& [n, name] : rows) file << n << ' ' << name << '\n';
}

// Keeps the whole trace beside the counts (syscalls-TITLE.trace), to see
// which call each count is made of.
inline void SaveTrace(const std::string& title, const std::string& trace_path) {
  const char* out = std::getenv("POLLWICK_BENCH_OUT");
  if (out == nullptr || *out == '\0') return;
  std::error_code ignored;
  std::filesystem::copy_file(trace_path, std::string(out) + "/syscalls-" + title + ".trace",
                             std::filesystem::copy_options::overwrite_existing, ignored);
}

inline std::string Joined(const std::vector<std::size_t>& sizes) {
  std::ostringstream text;
  for (std::size_t size : sizes) text << size << '\n';
  return text.str();
}

}  // namespace pollwick::bench
