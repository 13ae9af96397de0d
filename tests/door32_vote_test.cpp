// Callers of today's Linux BBS packages vote from a DOOR32.SYS: on standard
// input and output, on a telnet socket the BBS hands over, on a TCP port the
// BBS listens on, and on a terminal that takes UTF-8. The caller's whole byte
// stream is compared; only the telnet socket doubles a 255.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

const std::string IAC = "\xFF";
const std::string WILL = "\xFB";
const std::string WONT = "\xFC";
const std::string DO = "\xFD";
const std::string DONT = "\xFE";
const std::string kNaws = "\x1F";
const std::string kTerminalType = "\x18";
const std::string kEcho = "\x01";

// The 11 lines of a DOOR32.SYS.
std::vector<std::string> Door32Lines(const std::string& comm_type, const std::string& handle, const std::string& name,
                                     bool ansi, const std::string& minutes = "60") {
  return {comm_type,            // 1 comm type: 0 local, 1 serial, 2 telnet
          handle,               // 2 comm or socket handle
          "115200",             // 3 speed
          "Pollwick Test BBS",  // 4 BBS name
          "12",                 // 5 user record
          name,                 // 6 real name
          "jqp",                // 7 alias
          "30",                 // 8 security level
          minutes,              // 9 minutes left
          ansi ? "1" : "0",     // 10 emulation
          "3"};                 // 11 node
}

// A poll whose second choice holds a byte 255 (a no-break space in CP437).
PollSetup PlainPoll() {
  PollSetup poll;
  poll.drop_file = "DOOR32.SYS";
  poll.drop_kind = "4";
  poll.choices = {"Yes", "No\xFFway"};
  return poll;
}
// Entries of up to 8 characters: the menu column is ceil((80 - 10) / 2) - 1 = 34.
constexpr std::size_t kPlainMenuColumn = 34;

std::string Doubled255(std::string bytes) {
  for (std::size_t at = bytes.find('\xFF'); at != std::string::npos; at = bytes.find('\xFF', at + 2)) {
    bytes.insert(at, 1, '\xFF');
  }
  return bytes;
}

// What a plain caller receives for a first entry of 0 and a vote for 2,
// without a ballot screen (the list starts on row 8); on a telnet socket the
// door's 255 goes doubled, and the answer to a request may follow the 0.
std::string PlainBallotBytes(const PollSetup& poll, bool telnet = false, const std::string& after_zero = "") {
  const std::string plain_list = PlainList(poll, kPlainMenuColumn);
  const std::string list = telnet ? Doubled255(plain_list) : plain_list;
  return "\x0c" + std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n") + list + "0" + after_zero + "\r\n" + list + "2\r\n\r\n" +
         Spaces(29) + "Thank you for voting!";
}

void ExpectOneVote(const ScratchDir& dir, const PollSetup& poll, const std::string& name, int choice) {
  std::vector<int> counts(poll.choices.size(), 0);
  counts.at(static_cast<std::size_t>(choice - 1)) = 1;
  const std::optional<std::string> voters = dir.Read(poll.VoterFile());
  const std::optional<std::string> tally = dir.Read(poll.TallyFile());
  ASSERT_TRUE(voters && tally);
  EXPECT_TRUE(SameBytes(*voters, VoterFileBytes({{name, TodayDate(), choice}})));
  EXPECT_TRUE(SameBytes(*tally, TallyBytes(counts)));
}

// Both ends of a loopback TCP connection: the door's and the caller's. With
// link_buffer set it is shaped like a slow link instead: segments of an
// Ethernet frame and that many bytes of buffer on each side of the kernel.
struct TcpPair {
  explicit TcpPair(int link_buffer = 0) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    door = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (link_buffer > 0) {
      const int segment = 1460;
      for (const int fd : {listener, door}) setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &link_buffer, sizeof link_buffer);
      setsockopt(door, SOL_SOCKET, SO_SNDBUF, &link_buffer, sizeof link_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(connect(door, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
  }
  ~TcpPair() {
    if (door >= 0) close(door);
  }
  int door = -1;
  int caller = -1;  // taken over by a Stream
};

// A TCP socket bound to a free port on the loopback address, and the door's
// name for that port.
void BindLoopbackPort(int& listener, std::string& device) {
  listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  device = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

void Send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put <= 0) {
      if (errno == EAGAIN || errno == EINTR) {
        PumpStreams(Milliseconds(10));
        continue;
      }
      ADD_FAILURE() << "send: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Types one key once the prompt is ready, and waits for its echo.
void TypeDigit(DoorProcess& door, Stream& caller, int fd, char digit) {
  PumpFor(kPromptSettle);
  Send(fd, std::string(1, digit));
  ASSERT_TRUE(door.WaitForStream(caller, std::string(1, digit)));
}

TEST(Door32Vote, TelnetCallerOnTheBbsSocketVotes) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", Door32Lines("2", std::to_string(kInheritedDescriptor), "ZO\xFF PUBLIC", false));
  TcpPair line;
  Stream caller(line.caller);
  // The caller's client negotiates before the door has started: a window-size
  // offer with its subnegotiation, a terminal-type request, an echo offer the
  // BBS settled already.
  Send(line.caller, IAC + WILL + kNaws + IAC + "\xFA" + kNaws + std::string("\0\x50\0\x19", 4) + IAC + "\xF0" + IAC +
                        DO + kTerminalType + IAC + WILL + kEcho);

  DoorProcess door(dir, {.args = {"poll.cfg"}, .inherited = line.door});
  ASSERT_TRUE(door.WaitForStream(caller, "Select a Number: "));
  TypeDigit(door, caller, line.caller, '0');
  // A request while the caller types, answered once; a data byte 255 that the
  // prompt does not take; Enter as CR NUL.
  Send(line.caller, IAC + DO + kNaws);
  ASSERT_TRUE(door.WaitForStream(caller, IAC + WONT + kNaws));
  Send(line.caller, IAC + IAC);
  PumpFor(kPromptSettle);
  Send(line.caller, std::string("\r\0", 2));
  ASSERT_TRUE(door.WaitForStream(caller, "Select a Number: "));
  TypeDigit(door, caller, line.caller, '2');
  Send(line.caller, "\r\n");
  ASSERT_TRUE(door.WaitForStream(caller, "Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);

  const std::string expected =
      IAC + DONT + kNaws + IAC + WONT + kTerminalType + PlainBallotBytes(poll, true, IAC + WONT + kNaws);
  EXPECT_TRUE(SameBytes(caller.Received(), expected));
  // The name keeps its one byte 255 in the voter file.
  ExpectOneVote(dir, poll, "Zo\xFF Public", 2);
  EXPECT_FALSE(dir.Exists("error.log"));
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

// A client's subnegotiation that never ends swallows no more than 512 bytes:
// the caller's keys after it count; one closed by IAC SE is dropped up to its
// bound, and the bytes past the bound are keys the ballot does not take.
TEST(Door32Vote, SubnegotiationIsBoundedAndTheKeysAfterItCount) {
  const std::string sub = IAC + "\xFA" + kTerminalType + std::string(600, 'x');
  for (const std::string& flood : {sub, sub + IAC + "\xF0"}) {
    SCOPED_TRACE(flood.size());
    ScratchDir dir;
    PollSetup poll = PlainPoll();
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    dir.WriteLines("DOOR32.SYS", Door32Lines("2", std::to_string(kInheritedDescriptor), "Flood Caller", false));
    TcpPair line;
    Stream caller(line.caller);
    DoorProcess door(dir, {.args = {"poll.cfg"}, .inherited = line.door});
    ASSERT_TRUE(door.WaitForStream(caller, "Select a Number: "));
    PumpFor(kPromptSettle);
    const std::size_t shown = caller.Received().size();
    Send(line.caller, flood);
    PumpFor(kPromptSettle);
    EXPECT_EQ(Printable(caller.Received().substr(shown)), "") << "the flood moved the prompt";
    TypeDigit(door, caller, line.caller, '2');
    Send(line.caller, "\r");
    ASSERT_TRUE(door.WaitForStream(caller, "Thank you for voting!"));
    EXPECT_EQ(door.WaitExit(), 0);
    ExpectOneVote(dir, poll, "Flood Caller", 2);
  }
}

TEST(Door32Vote, TelnetCallerHangingUpIsALostCarrier) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", Door32Lines("2", std::to_string(kInheritedDescriptor), "Jane Doe", false));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Stream caller(pair[1]);
  DoorProcess door(dir, {.args = {"poll.cfg"}, .inherited = pair[0]});
  close(pair[0]);  // the door holds the only other end now
  ASSERT_TRUE(door.WaitForStream(caller, "Select a Number: "));
  caller.Close();
  EXPECT_EQ(door.WaitExit(), 3);
  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("no carrier"), std::string::npos) << *log;
  ExpectNothingVoted(dir, poll);
}

TEST(Door32Vote, AListeningSocketAsTheHandleIsAFatalErrorNamingLine2) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", Door32Lines("2", std::to_string(kInheritedDescriptor), "Jane Doe", false));
  int listener = -1;
  std::string address;
  ASSERT_NO_FATAL_FAILURE(BindLoopbackPort(listener, address));
  ASSERT_EQ(listen(listener, 1), 0);

  DoorProcess door(dir, {.args = {"poll.cfg"}, .inherited = listener});
  EXPECT_EQ(door.WaitExit(), 10);
  close(listener);
  EXPECT_NE(door.Stderr().find("DOOR32.SYS: line 2 names socket 5, which is listening"), std::string::npos)
      << door.Stderr();
  EXPECT_FALSE(dir.Exists("error.log"));
  ExpectNothingVoted(dir, poll);
}

TEST(Door32Vote, StandardErrorIsNeverTheCallersSocket) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  // Handle 2 while standard error is a connection, as under a service
  // manager: the caller is on port 1, and the connection gets the sysop's
  // lines alone.
  dir.WriteLines("DOOR32.SYS", Door32Lines("2", "2", "JANE DOE", false));
  TcpPair connection;
  Stream sysop_log(connection.caller);
  DoorProcess door(dir, {.args = {"-c", "exec \"$0\" \"$@\" 2>&5 5>&-", kDoorBinary, "poll.cfg"},
                         .program = "/bin/sh",
                         .caller = CallerLine::kPty,
                         .inherited = connection.door});
  close(connection.door);
  connection.door = -1;
  for (const char* entry : {"0", "2"}) {
    ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    PumpFor(kPromptSettle);
    door.caller().Send(entry);
    ASSERT_TRUE(door.WaitForCaller(entry));
    door.caller().Send("\r");
  }
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(SameBytes(door.caller().Received(), PlainBallotBytes(poll)));
  ExpectOneVote(dir, poll, "Jane Doe", 2);
  PumpUntilQuiet();
  std::istringstream lines(sysop_log.Received());
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("pollwick: ")) << Printable(sysop_log.Received());
  }
  EXPECT_EQ(sysop_log.Received().find("Select a Number"), std::string::npos);
}

TEST(Door32Vote, StdioCallerWithLowerCaseFileAndLinuxLineEndsVotes) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  // Comm type 2 names standard input, which is no socket here: the caller is
  // on port 1, which the sysop set to stdio.
  std::string drop;
  for (const std::string& line : Door32Lines("2", "0", "JANE DOE", false)) drop += line + "\n";
  dir.Write("door32.sys", drop);

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kStdio});
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  for (const char* entry : {"0", "2"}) {
    PumpFor(kPromptSettle);
    door.caller().Send(entry);
    ASSERT_TRUE(door.WaitForCaller(entry));
    door.caller().Send("\r");
    if (entry[0] == '0') {
      ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    }
  }
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(SameBytes(door.caller().Received(), PlainBallotBytes(poll)));
  ExpectOneVote(dir, poll, "Jane Doe", 2);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

TEST(Door32Vote, CallerOnATcpPortTheBbsListensOnIsRaw) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", Door32Lines("1", "0", "JANE DOE", false));
  int listener = -1;
  std::string device;
  ASSERT_NO_FATAL_FAILURE(BindLoopbackPort(listener, device));
  ASSERT_EQ(listen(listener, 1), 0);

  DoorProcess door(dir, {.args = {"poll.cfg"}, .device = device});
  ASSERT_TRUE(PumpStreams(kWaitLimit, listener)) << "the door did not connect";
  const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(accepted, 0);
  Stream caller(accepted);
  ASSERT_TRUE(door.WaitForStream(caller, "Select a Number: "));
  TypeDigit(door, caller, accepted, '0');
  Send(accepted, "\r");
  ASSERT_TRUE(door.WaitForStream(caller, "Select a Number: "));
  TypeDigit(door, caller, accepted, '2');
  Send(accepted, "\r");
  ASSERT_TRUE(door.WaitForStream(caller, "Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(SameBytes(caller.Received(), PlainBallotBytes(poll)));
  ExpectOneVote(dir, poll, "Jane Doe", 2);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

TEST(Door32Vote, RefusedTcpPortIsAFatalErrorNamingIt) {
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", Door32Lines("1", "0", "JANE DOE", false));
  int listener = -1;
  std::string device;
  ASSERT_NO_FATAL_FAILURE(BindLoopbackPort(listener, device));
  close(listener);  // nobody listens there

  DoorProcess door(dir, {.args = {"poll.cfg"}, .device = device});
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_NE(door.Stderr().find("cannot connect to " + device), std::string::npos) << door.Stderr();
  ExpectNothingVoted(dir, poll);
}

TEST(Door32Vote, Utf8CallerGetsTheBallotScreenAsUnicodeAndVotes) {
  ScratchDir dir;
  PollSetup poll;
  poll.drop_file = "DOOR32.SYS";
  poll.drop_kind = "4";
  poll.footer = "";
  poll.choices = {"Yes", "No"};
  // Entries of 5 characters: the menu column is ceil((80 - 7) / 2) - 1 = 36.
  constexpr int kLeft = 36;
  constexpr std::size_t kWidth = 5;
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", Door32Lines("0", "0", "JANE DOE", true));
  dir.WriteLines("poll.ans",
                 {"\x1b[1;33;40m\xC9\xCD\xCD\xBB \xDB\xB2\xB1\xB0", "\x1b[0;37;40m\xC8\xCD\xCD\xBC Caf\x82"});
  const std::vector<std::string> screen_utf8{"\x1b[1;33;40m╔══╗ █▓▒░", "\x1b[0;37;40m╚══╝ Café"};

  auto locate = [](int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; };
  auto entry = [&](int item) {
    std::string fitted = poll.Item(static_cast<std::size_t>(item));
    fitted.resize(kWidth, ' ');
    return fitted;
  };
  std::string list;
  for (int item = 1; item <= 2; ++item) {
    list += locate(7 + item, kLeft) + Color(8, 0) + "[" + Color(3, 0) + entry(item) + Color(8, 0) + "]";
  }
  auto highlighted = [&](int item) { return locate(7 + item, kLeft + 1) + Color(0, 7) + entry(item); };
  auto normal = [&](int item) { return locate(7 + item, kLeft + 1) + Color(3, 0) + entry(item); };

  // Comm type 0 with port 1 set to stdio: the caller is there, not local.
  DoorProcess door(dir, {.args = {"poll.cfg", "/u"}, .caller = CallerLine::kStdio});
  ASSERT_TRUE(door.WaitForCaller(list + highlighted(1)));
  door.caller().Send("\x1b[B");
  ASSERT_TRUE(door.WaitForCaller(normal(1) + highlighted(2)));
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);

  const std::string expected = "\x1b[0m" + std::string(kAnsiClear) + std::string(kAnsiClear) + CrLfLines(screen_utf8) +
                               list + highlighted(1) + normal(1) + highlighted(2) + locate(21, 30) + Color(14, 0) +
                               "Thank you for voting!" + "\x1b[0m";
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));
  ExpectOneVote(dir, poll, "Jane Doe", 2);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()));
}

// Every option requested both ways, as a flooding client sends them.
std::string RequestFlood() {
  std::string flood;
  for (int option = 0; option < 256; ++option) {
    flood += IAC + DO + static_cast<char>(option) + IAC + WILL + static_cast<char>(option);
  }
  return flood;
}

// How often each option was refused in what the caller received.
std::vector<int> RefusalsPerOption(std::string_view received) {
  std::vector<int> refusals(256, 0);
  for (std::size_t at = 0; at + 2 < received.size(); ++at) {
    if (received[at] != IAC[0]) continue;
    if (received[at + 1] == IAC[0]) {
      ++at;  // a doubled 255 in the text
    } else if (received[at + 1] == WONT[0] || received[at + 1] == DONT[0]) {
      ++refusals[static_cast<unsigned char>(received[at + 2])];
      at += 2;
    }
  }
  return refusals;
}

// A caller with 2 minutes in the drop file (60 s for the door) floods option
// requests and takes 4 KB every 10 s, less than the ballot screen by the time
// limit: the door, still sending it, ends at the time limit all the same, and
// at once: the line is stalled, so there is no pause after the message.
TEST(SlowDoor32Caller, FloodingRequestsAndReadingSlowlyDoesNotOutstayTheTimeLimit) {
  using SteadyClock = std::chrono::steady_clock;
  ScratchDir dir;
  PollSetup poll = PlainPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll.asc", std::vector<std::string>(930, std::string(62, '=')));  // 59.5 KB
  dir.WriteLines("DOOR32.SYS", Door32Lines("2", std::to_string(kInheritedDescriptor), "Jane Doe", false, "2"));
  TcpPair line(2048);  // the kernel holds a few KB for the caller, not megabytes
  const std::string flood = RequestFlood();
  std::string received;
  auto read_some = [&](std::size_t most) {
    std::string chunk(most, '\0');
    const ssize_t got = recv(line.caller, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (got > 0) received.append(chunk, 0, static_cast<std::size_t>(got));
  };

  // The first flood is waiting when the door starts, so its answers go out
  // before the screen however loaded the machine is. A request that comes
  // while a chunk of the screen is stalled is answered after that chunk,
  // which this caller never takes whole.
  ::send(line.caller, flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  const auto start = SteadyClock::now();
  DoorProcess door(dir, {.args = {"poll.cfg"}, .inherited = line.door});
  auto last_read = start;  // reads at 10, 20 ... 50 s: 20 KB by the limit
  while (!door.Ended() && SteadyClock::now() - start < std::chrono::seconds(80)) {
    ::send(line.caller, flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (SteadyClock::now() - last_read >= std::chrono::seconds(10)) {
      read_some(4096);
      last_read = SteadyClock::now();
    }
    PumpStreams(Milliseconds(100));
  }
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  EXPECT_EQ(door.WaitExit(), 1) << door.Stderr();
  // The limit comes 59 to 60 s after the start (whole seconds of the
  // clock); the door is out within a second of it, with no 2 s pause.
  EXPECT_GE(seconds, 59.0);
  EXPECT_LE(seconds, 61.0);
  std::cout << "the door ended " << seconds << " s after it started\n";

  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("Error: time expired\r\n"), std::string::npos) << *log;
  ExpectNothingVoted(dir, poll);
  for (std::size_t before = received.size() + 1; before != received.size();) {
    before = received.size();
    read_some(1 << 16);
  }
  const std::vector<int> refusals = RefusalsPerOption(received);
  for (int option = 0; option < 256; ++option) EXPECT_LE(refusals[option], 2) << "option " << option;
  EXPECT_EQ(refusals[kNaws[0]], 2);
}

}  // namespace
}  // namespace pollwick::process_testing
