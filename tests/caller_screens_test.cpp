// What a caller's terminal shows is what the sysop's screen shows. The
// caller's whole byte stream, played into an emulator of 80x25 as a BBS
// caller's terminal (byte 12 clears the screen) and, for an ANSI caller, as
// a terminal that takes byte 12 for a line feed, gives the local console's
// rows 1-23 and leaves rows 24-25 blank: at the ballot, at the results page
// and at the end, for every kind of caller. On standard input and output the
// console is read through the live view; on the BBS's socket it is the
// sysop's own terminal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

using vterm_testing::Decoding;
using vterm_testing::Emulator;
using vterm_testing::FormFeed;

enum class Kind { kPlain, kAnsi, kAnsiUtf8 };
enum class Line { kStdio, kSocket };

struct ScreenCase {
  std::string label;
  Kind kind;
  Line line;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.label; }

// A row with every character beyond ASCII as "?": the caller's terminal and
// the sysop's show the glyphs in different encodings, the places are the same.
std::string AsciiRow(const Emulator& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.Columns(); ++column) {
    const std::uint32_t ch = screen.CellAt(row, column).chars[0];
    text += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
  }
  return text;
}

// A terminal of code page 437 shows each byte from 128 up as one glyph,
// played as "?"; a /U caller's terminal decodes UTF-8.
std::vector<std::string> ScreenRows(std::string_view bytes, Decoding decoding, FormFeed form_feed) {
  Emulator screen(25, 80, Decoding::kUtf8, form_feed);
  std::string played(bytes);
  if (decoding == Decoding::kBytePerCharacter) {
    for (char& byte : played) {
      if (static_cast<unsigned char>(byte) >= 0x80) byte = '?';
    }
  }
  screen.Play(played);
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(AsciiRow(screen, row));
  return rows;
}

// The sysop's terminal up to where the program gave it back at its end.
std::string_view BeforeRestore(std::string_view bytes) {
  const std::size_t restore = bytes.rfind("\x1b[0m\x1b[?25h\x1b[25;1H");
  return restore == std::string_view::npos ? bytes : bytes.substr(0, restore);
}

class CallerScreens : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    const ScreenCase& c = GetParam();
    ansi_ = c.kind != Kind::kPlain;
    poll_.choices = {"Yes", "No", "Maybe"};
    if (c.line == Line::kSocket) {
      poll_.drop_file = "DOOR32.SYS";
      poll_.drop_kind = "4";
    }
    dir_.WriteLines("poll.cfg", poll_.ConfigLines());
    dir_.WriteLines("poll.ans", {"\x1b[1;33;40m== THE POLL ==", "\x1b[0;37;40mPick one.", ""});
    dir_.WriteLines("poll.asc", {"== THE POLL ==", "Pick one.", ""});
    std::vector<std::string> args{"poll.cfg", "/S"};
    if (c.kind == Kind::kAnsiUtf8) args.push_back("/U");
    if (c.line == Line::kStdio) {
      dir_.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield", ansi_));
      const std::string watch_dir = dir_.path().string() + "/watch";
      std::filesystem::create_directory(watch_dir);
      chmod(watch_dir.c_str(), 0700);
      door_ = std::make_unique<DoorProcess>(
          dir_, DoorSetup{.args = args, .caller = CallerLine::kStdio, .environment = {"POLLWICK_WATCH=" + watch_dir}});
      const std::string socket = watch_dir + "/pollwick-node1-" + std::to_string(door_->pid()) + ".sock";
      for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) PumpFor(Milliseconds{50});
      watcher_ = std::make_unique<DoorProcess>(dir_, DoorSetup{.args = {"--watch", socket}});
      ASSERT_TRUE(watcher_->WaitForSysop("F5 to kick"));
    } else {
      dir_.WriteLines("DOOR32.SYS", {"2", std::to_string(kInheritedDescriptor), "38400", "Pollwick Test BBS", "12",
                                     "John Q. Public", "jqp", "30", "60", ansi_ ? "1" : "0", "3"});
      int ends[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
      socket_ = std::make_unique<Stream>(ends[0]);
      door_ = std::make_unique<DoorProcess>(dir_, DoorSetup{.args = args, .inherited = ends[1]});
      close(ends[1]);
    }
  }

  const std::string& CallerBytes() {
    return GetParam().line == Line::kStdio ? door_->caller().Received() : socket_->Received();
  }
  bool WaitForCaller(std::string_view text) {
    return GetParam().line == Line::kStdio ? door_->WaitForCaller(text) : door_->WaitForStream(*socket_, text);
  }
  void Type(std::string_view keys) {
    PumpFor(Milliseconds{150});  // past the prompt's flush of typed-ahead keys
    if (GetParam().line == Line::kStdio) {
      door_->caller().Send(keys);
    } else {
      ASSERT_EQ(send(socket_->fd(), keys.data(), keys.size(), MSG_NOSIGNAL), static_cast<ssize_t>(keys.size()));
    }
  }

  // The caller's terminals against the console, rows 1-23, and nothing below.
  void ExpectSameScreens(const char* where) {
    PumpUntilQuiet(Milliseconds{200});
    DoorProcess& console_side = GetParam().line == Line::kStdio ? *watcher_ : *door_;
    const std::vector<std::string> console =
        ScreenRows(BeforeRestore(console_side.sysop().Received()), Decoding::kUtf8, FormFeed::kLineFeed);
    const Decoding decoding = GetParam().kind == Kind::kAnsiUtf8 ? Decoding::kUtf8 : Decoding::kBytePerCharacter;
    std::vector<FormFeed> terminals{FormFeed::kClearsScreen};
    if (ansi_) terminals.push_back(FormFeed::kLineFeed);
    for (const FormFeed form_feed : terminals) {
      const std::vector<std::string> caller = ScreenRows(CallerBytes(), decoding, form_feed);
      const char* terminal = form_feed == FormFeed::kClearsScreen ? "clears on byte 12" : "byte 12 is a line feed";
      for (std::size_t row = 0; row < 23; ++row) {
        EXPECT_EQ(caller[row], console[row]) << where << ", terminal that " << terminal << ", row " << row + 1;
      }
      EXPECT_EQ(caller[23], std::string(80, ' ')) << where << ", " << terminal;
      EXPECT_EQ(caller[24], std::string(80, ' ')) << where << ", " << terminal;
    }
  }

  bool ansi_ = false;
  ScratchDir dir_;
  PollSetup poll_;
  std::unique_ptr<Stream> socket_;
  std::unique_ptr<DoorProcess> door_;
  std::unique_ptr<DoorProcess> watcher_;
};

TEST_P(CallerScreens, CallerSeesWhatTheSysopSeesAtTheBallotTheResultsAndTheEnd) {
  ASSERT_TRUE(WaitForCaller(ansi_ ? std::string_view("\x1b[0;30;47m Yes ") : std::string_view("Select a Number: ")));
  ExpectSameScreens("at the ballot");
  Type(ansi_ ? "\x1b[B\r" : "2\r\n");
  ASSERT_TRUE(WaitForCaller("Press a key"));
  ExpectSameScreens("at the results page");
  Type("x");
  EXPECT_EQ(door_->WaitExit(), 0);
  if (watcher_) watcher_->WaitExit();
  ExpectSameScreens("at the end");
  if (ansi_) {
    EXPECT_EQ(CallerBytes().substr(CallerBytes().size() - 4), "\x1b[0m") << "the end leaves the colours clean";
  }
}

std::vector<ScreenCase> Cases() {
  std::vector<ScreenCase> cases;
  for (const Line line : {Line::kStdio, Line::kSocket}) {
    const std::string on = line == Line::kStdio ? "Stdio" : "Socket";
    cases.push_back({on + "Plain", Kind::kPlain, line});
    cases.push_back({on + "Ansi", Kind::kAnsi, line});
    cases.push_back({on + "AnsiUtf8", Kind::kAnsiUtf8, line});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Callers, CallerScreens, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.label; });

}  // namespace
}  // namespace pollwick::process_testing
