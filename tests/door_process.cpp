// The process harness: pseudo-terminals, the door's process, the poll's files
// as a test writes them, and the golden copies of what the door leaves behind.
#include "tests/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/exec_vectors.h"

#ifndef POLLWICK_BINARY
#error "POLLWICK_BINARY must name the door's executable"
#endif
#ifndef POLLWICK_SOURCE_DIR
#error "POLLWICK_SOURCE_DIR must name the source tree, where the golden files are"
#endif

namespace pollwick::process_testing {

namespace {

using Clock = std::chrono::steady_clock;

// A stalled door shows up as a time-out, not as a hung test run.
constexpr Milliseconds kMaxQuietPumping{2000};

// Whole milliseconds until the deadline, rounded down and never negative: poll takes a negative
// time-out as an endless wait. With less than 1 ms left it returns 0, so a caller's loop polls
// without sleeping until its own clock check ends it.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The flag belongs to the open file description, so writes on the same descriptor can fail with
// EAGAIN too; the senders pump and try again.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The registry PumpStreams polls. It holds plain pointers that a Stream's constructor adds and its
// destructor removes, so a Stream must stay at one address for its whole life. There is no lock:
// streams are made, pumped and destroyed on one thread.
std::vector<Stream*>& LiveStreams() {
  static std::vector<Stream*> streams;
  return streams;
}

// The last `most` bytes, for messages.
std::string Tail(const std::string& bytes, std::size_t most) {
  if (bytes.size() <= most) return Printable(bytes);
  return "..." + Printable(std::string_view(bytes).substr(bytes.size() - most));
}

// Takes the raw status from waitpid, not an exit code.
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace

// Makes bytes readable in a failure message: ESC [ 0 m CR becomes \e[0m\r. A backslash is doubled
// so that text holding one can't be mistaken for an escape.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Where char is signed, a byte 255 would be -1 and print as \xFFFFFFFF, cut short by the
    // buffer, instead of \xFF.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == 27) {
      out += "\\e";
    } else if (byte < 32 || byte >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Shows up to 60 bytes that still agree, then >>> and up to 80 from the first difference. A
  // difference at offset 100 prints bytes 40 to 99, the mark, and 100 to 179.
  const std::size_t from = at > 60 ? at - 60 : 0;
  auto around = [&](std::string_view bytes) {
    // The offset never passes the end of either string, so this is reached just for an empty one.
    // A longer string that stops at the difference shows nothing after the mark.
    if (from >= bytes.size()) return std::string("(ends here)");
    return Printable(bytes.substr(from, at - from)) + " >>>" +
           Printable(bytes.substr(at, std::min<std::size_t>(80, bytes.size() - std::min(at, bytes.size()))));
  };
  return ::testing::AssertionFailure() << "bytes differ at offset " << at << " (actual " << actual.size()
                                       << " bytes, expected " << expected.size() << ")\n  actual:   " << around(actual)
                                       << "\n  expected: " << around(expected);
}

std::string TodayDate() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  const std::size_t length = strftime(text, sizeof text, "%m-%d-%Y", &local);
  return std::string(text, length);
}

std::vector<std::string> TerminalLines(std::string_view bytes, vterm_testing::FormFeed form_feed) {
  constexpr int kRows = 25;
  constexpr int kColumns = 80;
  vterm_testing::Emulator terminal(kRows, kColumns, vterm_testing::Decoding::kUtf8, form_feed);
  terminal.Play(bytes);
  return terminal.Lines();
}

// ---- Streams -----------------------------------------------------------------

Stream::Stream(int fd) : fd_(fd) {
  // The stream owns the descriptor from here on. Non-blocking mode is what lets ReadAvailable read
  // until nothing is left without hanging.
  SetCloseOnExec(fd_);
  SetNonBlocking(fd_);
  LiveStreams().push_back(this);
}

Stream::~Stream() {
  Close();
  auto& live = LiveStreams();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Safe to repeat, as the destructor does after a test's own Close: -1 marks the descriptor as
// gone. What was received stays readable.
void Stream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Each match moves the start of the next search past it, so waiting twice for "Select a Number: "
// takes two prompts, not one seen twice. A miss leaves the position alone, and text that arrives
// in pieces is found once it is whole.
bool Stream::Find(std::string_view text) {
  const std::size_t at = data_.find(text, from_);
  if (at == std::string::npos) return false;
  from_ = at + text.size();
  return true;
}

// Reads until the descriptor has no more for now. True means that bytes came in, even if the
// stream then ended and was closed; closing sets fd_ to -1, which also ends the loop.
bool Stream::ReadAvailable() {
  bool got = false;
  char buffer[4096];
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      data_.append(buffer, static_cast<std::size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of a pipe, or a pty master whose slave is gone for good.
    Close();
  }
  return got;
}

// One poll over all open streams, so a door that fills one line can't block while the test waits
// on another. True means something was ready, also_fd included, which is never read here: while it
// stays ready, each call returns at once. A time-out and an interrupted poll both give false.
bool PumpStreams(Milliseconds limit, int also_fd) {
  std::vector<pollfd> fds;
  std::vector<Stream*> streams;
  for (Stream* stream : LiveStreams()) {
    if (stream->Closed()) continue;
    fds.push_back({stream->fd(), POLLIN, 0});
    streams.push_back(stream);
  }
  if (also_fd >= 0) fds.push_back({also_fd, POLLIN, 0});
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(limit.count()));
  if (ready <= 0) return false;
  // also_fd was appended last, so fds[i] still belongs to streams[i]. Any event counts, not just
  // POLLIN: a hang-up must reach ReadAvailable to close the stream, or poll would report it again
  // on every call.
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (fds[i].revents != 0) streams[i]->ReadAvailable();
  }
  return true;
}

// Returns once nothing has arrived for the quiet period. The overall cap ends the wait for output
// that never stops.
void PumpUntilQuiet(Milliseconds quiet) {
  const auto deadline = Clock::now() + kMaxQuietPumping;
  while (Clock::now() < deadline) {
    if (!PumpStreams(quiet)) return;
  }
}

void PumpFor(Milliseconds period) {
  const auto deadline = Clock::now() + period;
  while (Clock::now() < deadline) PumpStreams(Milliseconds(MsLeft(deadline)));
}

// ---- Pty ---------------------------------------------------------------------

Pty::Pty(int rows, int columns) {
  int master = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  // The test keeps the slave open as well, so the master doesn't see an end when the door exits
  // and its last output can still be read. HangUp therefore has to close both ends.
  SetCloseOnExec(slave_);
  slave_path_ = ttyname(slave_);
  master_ = std::make_unique<Stream>(master);
}

Pty::~Pty() {
  if (slave_ >= 0) ::close(slave_);
}

void Pty::Send(std::string_view bytes) {
  while (!bytes.empty() && !master_->Closed()) {
    const ssize_t n = ::write(master_->fd(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The pty is full. The door may itself be stuck writing its echo, so taking in its output is
      // what lets it read on and make room.
      PumpStreams(Milliseconds(10));
    } else {
      ADD_FAILURE() << "write to " << slave_path_ << " master: " << std::strerror(errno);
      return;
    }
  }
}

void Pty::Resize(int rows, int columns) {
  // Setting the size on the master changes it for the slave too, and the kernel sends SIGWINCH to
  // the terminal's foreground process group.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_->fd(), TIOCSWINSZ, &size) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void Pty::HangUp() {
  // Closing the master is the hang-up: a door with this pty as its controlling terminal gets
  // SIGHUP, and its reads from the slave stop yielding keys.
  master_->Close();
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

// ---- DoorProcess ---------------------------------------------------------------

DoorProcess::DoorProcess(const ScratchDir& dir, DoorSetup setup) {
  // Strings, vectors and descriptors are all prepared before the fork, because the child must not
  // allocate. A stdio caller takes the door's standard input and output, which leaves no place for
  // a sysop's terminal.
  const bool stdio_caller = setup.caller == CallerLine::kStdio;
  if (setup.sysop_pty && !stdio_caller) sysop_ = std::make_unique<Pty>(setup.sysop_rows, setup.sysop_columns);
  if (setup.caller != CallerLine::kNone) caller_ = std::make_unique<Pty>();

  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return;
  }
  stderr_ = std::make_unique<Stream>(error_pipe[0]);

  std::vector<std::string> environment = test_support::EnvironmentWithoutPollwick();
  // An explicit device wins, then the caller's pty, then stdio. A stdio caller on port 1 gives
  // POLLWICK_COM1=stdio; without a device the variable is not added.
  std::optional<std::string> device = setup.device;
  if (!device && setup.caller == CallerLine::kPty) device = caller_->SlavePath();
  if (!device && stdio_caller) device = "stdio";
  if (device) environment.push_back("POLLWICK_COM" + std::to_string(setup.port) + "=" + *device);
  environment.insert(environment.end(), setup.environment.begin(), setup.environment.end());
  std::vector<std::string> arguments{setup.program.empty() ? std::string(POLLWICK_BINARY) : setup.program};
  arguments.insert(arguments.end(), setup.args.begin(), setup.args.end());
  const std::vector<char*> argv = test_support::NullTerminated(arguments);
  const std::vector<char*> envp = test_support::NullTerminated(environment);

  int terminal = -1;
  if (stdio_caller) {
    terminal = caller_->slave();
  } else if (sysop_) {
    terminal = sysop_->slave();
  }
  // With neither a stdio caller nor a sysop pty, the door reads and writes /dev/null.
  const int null_fd = terminal < 0 ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  const int standard_fd = terminal >= 0 ? terminal : null_fd;
  const std::string directory = setup.directory.empty() ? dir.path().string() : (dir.path() / setup.directory).string();
  const bool make_controlling = setup.controlling_tty && terminal >= 0;
  const int inherited = setup.inherited;
  const int error_fd = setup.stderr_on_caller && caller_ ? caller_->slave() : error_pipe[1];

  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    setsid();
    // dup2 clears close-on-exec on the copies, so these three survive execve while their originals
    // do not. The new session also makes the child the leader of its own process group, which Kill
    // relies on.
    dup2(standard_fd, STDIN_FILENO);
    dup2(standard_fd, STDOUT_FILENO);
    dup2(error_fd, STDERR_FILENO);
    // Only a session leader without a controlling terminal can take one, so this has to follow
    // setsid.
    if (make_controlling) ioctl(STDIN_FILENO, TIOCSCTTY, 0);
    if (inherited >= 0) {
      // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
      // cleared by hand in that case. With descriptor 5, the ranges below close 3 to 4 and 6
      // upwards.
      if (inherited == kInheritedDescriptor) {
        fcntl(kInheritedDescriptor, F_SETFD, 0);
      } else {
        dup2(inherited, kInheritedDescriptor);
      }
      close_range(3, kInheritedDescriptor - 1, 0);
      close_range(kInheritedDescriptor + 1, ~0U, 0);
    } else {
      close_range(3, ~0U, 0);
    }
    // 126 and 127 follow the shell's convention and reach the test through WaitExit. _exit skips
    // the exit handlers and stdio buffers copied from the test process, which would otherwise run
    // or be flushed twice.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    static const char message[] = "door_process: cannot execute the door\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
  }
  ::close(error_pipe[1]);
  if (null_fd >= 0) ::close(null_fd);
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
#ifdef SYS_pidfd_open
  // A pidfd turns readable when the process ends, so PumpStreams wakes at once for it. If the call
  // fails, -1 stays and the waits fall back to slices of 20 ms.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ >= 0) SetCloseOnExec(pidfd_);
#endif
}

DoorProcess::~DoorProcess() {
  // A test that fails halfway leaves no door running and no zombie: the blocking wait is short,
  // since SIGKILL can't be ignored.
  if (pid_ > 0 && !reaped_) {
    Kill();
    Reap(true);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

Pty& DoorProcess::caller() {
  if (!caller_) throw std::logic_error("this door has no caller pty");
  return *caller_;
}

Pty& DoorProcess::sysop() {
  if (!sysop_) throw std::logic_error("this door has no sysop pty");
  return *sysop_;
}

// True once the door has ended, or if it never started. The status can be collected only once, so
// it is kept and later calls don't reach waitpid.
bool DoorProcess::Reap(bool block) {
  if (reaped_) return true;
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  reaped_ = true;
  status_ = status;
  return true;
}

bool DoorProcess::Ended() { return Reap(false); }

// The group goes first, to take along children the door started. The second kill covers a child
// that has not yet called setsid and so has no group of its own. After reaping, the number may
// belong to another process, hence the guard.
void DoorProcess::Kill() {
  if (pid_ <= 0 || reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

void DoorProcess::Signal(int number) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, number);
}

// Searches before it looks at the clock, so text already received counts even with a limit of 0. A
// failure is reported here but does not stop the test; callers check the result.
bool DoorProcess::WaitFor(Stream& stream, const char* side, std::string_view text, Milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (stream.Find(text)) return true;
    if (Ended()) {
      // The door's last output may still be in the kernel when its end is noticed, so it is
      // collected before the text counts as missing.
      PumpUntilQuiet();
      if (stream.Find(text)) return true;
      ADD_FAILURE() << "the door ended (" << DescribeStatus(status_) << ") before the " << side << " received \""
                    << Printable(text) << "\"\n  " << side << " received: " << Tail(stream.Received(), 600)
                    << "\n  stderr: " << Printable(Stderr());
      return false;
    }
    if (Clock::now() >= deadline) break;
    // Without a pidfd the end of the door is noticed at the next slice.
    const int slice = pidfd_ >= 0 ? MsLeft(deadline) : std::min(MsLeft(deadline), 20);
    PumpStreams(Milliseconds(slice), pidfd_);
  }
  ADD_FAILURE() << "waited " << limit.count() << " ms for the " << side << " to receive \"" << Printable(text)
                << "\"\n  " << side << " received: " << Tail(stream.Received(), 600)
                << "\n  stderr: " << Printable(Stderr());
  return false;
}

bool DoorProcess::WaitForCaller(std::string_view text, Milliseconds limit) {
  return WaitFor(caller().master(), "caller", text, limit);
}

bool DoorProcess::WaitForStream(Stream& stream, std::string_view text, Milliseconds limit) {
  return WaitFor(stream, "caller", text, limit);
}

bool DoorProcess::WaitForSysop(std::string_view text, Milliseconds limit) {
  return WaitFor(sysop().master(), "sysop's screen", text, limit);
}

// Gives the exit code, or the signal number negated, so that -9 for SIGKILL can't be taken for an
// exit code. A door that outlasts the limit is killed and gives kDidNotEnd along with a test
// failure.
int DoorProcess::WaitExit(Milliseconds limit) {
  if (pid_ <= 0) return kDidNotEnd;
  const auto deadline = Clock::now() + limit;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the door did not end within " << limit.count()
                    << " ms; killed it.\n  stderr: " << Printable(Stderr())
                    << (caller_ ? "\n  caller received: " + Tail(caller_->Received(), 400) : std::string());
      Kill();
      Reap(true);
      PumpUntilQuiet();
      return kDidNotEnd;
    }
    const int slice = pidfd_ >= 0 ? MsLeft(deadline) : std::min(MsLeft(deadline), 20);
    PumpStreams(Milliseconds(slice), pidfd_);
  }
  PumpUntilQuiet();
  // Standard error ends with the process (nothing else holds the pipe).
  const auto stderr_deadline = Clock::now() + kMaxQuietPumping;
  while (!stderr_->Closed() && Clock::now() < stderr_deadline) PumpStreams(Milliseconds(MsLeft(stderr_deadline)));
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return -WTERMSIG(status_);
  return kDidNotEnd;
}

// ---- The poll's files -------------------------------------------------------

std::vector<std::string> PollSetup::ConfigLines() const {
  std::vector<std::string> lines{drop_file, drop_kind,       irq_line,         speed_line, option_line, "",    "",
                                 base_name, tabulation_ansi, tabulation_plain, log_ansi,   log_plain,   title, footer};
  lines.insert(lines.end(), choices.begin(), choices.end());
  return lines;
}

std::vector<std::string> PollSetup::Items() const {
  std::vector<std::string> items;
  for (std::size_t i = 1; i <= choices.size(); ++i) items.push_back(Item(i));
  return items;
}

std::string Color(int foreground, int background) {
  // Indexed by the PC's colour numbers, where 1 is blue, while ANSI's blue is 34. Color(14, 0)
  // gives ESC[1;33;40m. The leading 0 on colours 0 to 7 turns off the bold left by a bright one.
  // Foreground must be 0 to 15 and background 0 to 7; nothing checks them.
  static const char* const kForeground[16] = {"0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;", "0;33;", "0;37;",
                                              "1;30;", "1;34;", "1;32;", "1;36;", "1;31;", "1;35;", "1;33;", "1;37;"};
  static const char* const kBackground[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  return std::string("\x1b[") + kForeground[foreground] + kBackground[background];
}

std::optional<std::string> FixtureBytes(const std::string& scenario, const std::string& name) {
  const std::string path = std::string(POLLWICK_SOURCE_DIR) + "/tests/fixtures/" + scenario + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no golden file " << path;
    return std::nullopt;
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string today = TodayDate();
  // Golden files carry a mark where a date belongs. Each search resumes behind the date just put
  // in.
  for (std::size_t at = bytes.find(kTodayMark); at != std::string::npos; at = bytes.find(kTodayMark, at)) {
    bytes.replace(at, kTodayMark.size(), today);
    at += today.size();
  }
  return bytes;
}

void ExpectFilesAsFixture(const ScratchDir& dir, const std::string& scenario, const std::vector<std::string>& names) {
  // Goes on after a bad file, so one run reports them all. FixtureBytes has already reported a
  // missing golden file.
  for (const std::string& name : names) {
    const std::optional<std::string> expected = FixtureBytes(scenario, name);
    const std::optional<std::string> actual = dir.Read(name);
    if (!actual) ADD_FAILURE() << name << " is missing";
    if (!actual || !expected) continue;
    EXPECT_TRUE(SameBytes(*actual, *expected)) << "in " << name << " (golden file of " << scenario << ")";
  }
}

void ExpectPollFiles(const ScratchDir& dir, const PollSetup& poll, const std::string& scenario) {
  ExpectFilesAsFixture(
      dir, scenario,
      {poll.VoterFile(), poll.TallyFile(), poll.tabulation_ansi, poll.tabulation_plain, poll.log_ansi, poll.log_plain});
}

// A directory in the way of a file (a test's own fault set-up) is not a file
// the door wrote.
void ExpectNothingVoted(const ScratchDir& dir, const PollSetup& poll) {
  EXPECT_FALSE(std::filesystem::is_regular_file(dir.PathOf(poll.TallyFile())));
  const std::optional<std::string> voters = dir.Read(poll.VoterFile());
  // An empty voter file is accepted; only records in it count as a vote.
  if (voters) {
    EXPECT_EQ(voters->size(), 0u) << poll.VoterFile() << " holds records";
  }
  for (const std::string* report : {&poll.tabulation_ansi, &poll.tabulation_plain, &poll.log_ansi, &poll.log_plain}) {
    EXPECT_FALSE(std::filesystem::is_regular_file(dir.PathOf(*report))) << *report << " was written";
  }
}

std::string PlainList(const PollSetup& poll, std::size_t menu_column) {
  std::string list;
  for (std::size_t i = 1; i <= poll.choices.size(); ++i) {
    std::string number = std::to_string(i) + ")";
    // Pads "1)" to "1) ", as wide as "10)", so the choices line up.
    number.resize(3, ' ');
    list += Spaces(menu_column) + number + poll.Item(i) + "\r\n";
  }
  // The prompt starts two columns left of the menu, at 32 for a menu at 34, so menu_column must be
  // at least 2 or the unsigned subtraction wraps. No line end follows, since the caller's digit is
  // echoed there.
  return list + "\r\n" + Spaces(menu_column - 2) + "Select a Number: ";
}

}  // namespace pollwick::process_testing
