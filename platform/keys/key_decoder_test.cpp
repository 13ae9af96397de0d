// Terminal key sequences in, PC keys out: a table per behaviour, the Escape
// wait pinned on both sides of its limit, and the keyboard over a real
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keys/host_keyboard.h"
#include "platform/keys/key_decoder.h"
#include "tests/support/pty.h"

namespace pollwick {
namespace {

std::string Ext(char scan) { return std::string{'\0', scan}; }

// Every key the decoder gives for the bytes, fed at one instant and then read
// long after any Escape wait.
std::vector<std::string> Decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, 1000);
  std::vector<std::string> keys;
  while (auto key = decoder.Take(1000 + 10 * KeyDecoder::kEscapeWaitMs)) keys.push_back(*key);
  EXPECT_FALSE(decoder.HasPending());
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, DecodeToPcKeys) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().keys); }

const KeyCase kKeyCases[] = {
    // Arrows, normal and application cursor mode, with modifiers, rxvt's shifted ones.
    {"up_csi", "\x1b[A", {Ext(72)}},
    {"down_csi", "\x1b[B", {Ext(80)}},
    {"right_csi", "\x1b[C", {Ext(77)}},
    {"left_csi", "\x1b[D", {Ext(75)}},
    {"up_ss3", "\x1bOA", {Ext(72)}},
    {"down_ss3", "\x1bOB", {Ext(80)}},
    {"right_ss3", "\x1bOC", {Ext(77)}},
    {"left_ss3", "\x1bOD", {Ext(75)}},
    {"ctrl_up_xterm", "\x1b[1;5A", {Ext(72)}},
    {"shift_left_xterm", "\x1b[1;2D", {Ext(75)}},
    {"shift_up_rxvt", "\x1b[a", {Ext(72)}},
    {"ctrl_right_rxvt", "\x1bOc", {Ext(77)}},
    // F1-F10 in the dialects of xterm, the Linux console, rxvt, screen and tmux.
    {"f1_ss3", "\x1bOP", {Ext(59)}},
    {"f2_ss3", "\x1bOQ", {Ext(60)}},
    {"f3_ss3", "\x1bOR", {Ext(61)}},
    {"f4_ss3", "\x1bOS", {Ext(62)}},
    {"f1_vt220", "\x1b[11~", {Ext(59)}},
    {"f2_vt220", "\x1b[12~", {Ext(60)}},
    {"f3_vt220", "\x1b[13~", {Ext(61)}},
    {"f4_vt220", "\x1b[14~", {Ext(62)}},
    {"f5", "\x1b[15~", {Ext(63)}},
    {"f6", "\x1b[17~", {Ext(64)}},
    {"f7", "\x1b[18~", {Ext(65)}},
    {"f8", "\x1b[19~", {Ext(66)}},
    {"f9", "\x1b[20~", {Ext(67)}},
    {"f10", "\x1b[21~", {Ext(68)}},
    {"f1_linux", "\x1b[[A", {Ext(59)}},
    {"f4_linux", "\x1b[[D", {Ext(62)}},
    {"f5_linux", "\x1b[[E", {Ext(63)}},
    {"shift_f5_xterm", "\x1b[15;2~", {Ext(63)}},
    {"ctrl_f1_xterm", "\x1b[1;5P", {Ext(59)}},
    {"ctrl_f1_old_xterm", "\x1bO5P", {Ext(59)}},
    {"ctrl_f5_rxvt", "\x1b[15^", {Ext(63)}},
    {"shift_f5_rxvt", "\x1b[15$", {Ext(63)}},
    // The editing keypad.
    {"home_vt220", "\x1b[1~", {Ext(71)}},
    {"end_vt220", "\x1b[4~", {Ext(79)}},
    {"home_rxvt", "\x1b[7~", {Ext(71)}},
    {"end_rxvt", "\x1b[8~", {Ext(79)}},
    {"home_xterm", "\x1b[H", {Ext(71)}},
    {"end_xterm", "\x1b[F", {Ext(79)}},
    {"home_ss3", "\x1bOH", {Ext(71)}},
    {"end_ss3", "\x1bOF", {Ext(79)}},
    {"insert", "\x1b[2~", {Ext(82)}},
    {"delete", "\x1b[3~", {Ext(83)}},
    {"page_up", "\x1b[5~", {Ext(73)}},
    {"page_down", "\x1b[6~", {Ext(81)}},
    {"ctrl_delete", "\x1b[3;5~", {Ext(83)}},
    // Enter and Backspace in every convention.
    {"enter_cr", "\r", {"\r"}},
    {"enter_lf", "\n", {"\r"}},
    {"enter_cr_lf_is_one", "\r\n", {"\r"}},
    {"two_enters_cr_cr", "\r\r", {"\r", "\r"}},
    {"lf_cr_is_two", "\n\r", {"\r", "\r"}},
    {"backspace_del", "\x7f", {"\b"}},
    {"backspace_bs", "\b", {"\b"}},
    // Other bytes as themselves; Ctrl-C is a key, not a signal.
    {"letters", "ab1", {"a", "b", "1"}},
    {"ctrl_c", "\x03", {"\x03"}},
    {"tab", "\t", {"\t"}},
    {"nul_is_ctrl_2", std::string(1, '\0'), {Ext(3)}},
    // Unknown or broken sequences.
    {"unknown_csi_dropped", "\x1b[99~x", {"x"}},
    {"unknown_csi_letter_dropped", "\x1b[2Jx", {"x"}},
    {"focus_report_dropped", "\x1b[I", {}},
    {"unknown_ss3_dropped", "\x1bOzx", {"x"}},
    {"alt_key_is_escape_then_key", "\x1bx", {"\x1b", "x"}},
    {"escape_escape", "\x1b\x1b[A", {"\x1b", Ext(72)}},
    {"csi_broken_by_control", "\x1b[1\x03", {"\x1b", "[", "1", "\x03"}},
    {"linux_prefix_unknown", "\x1b[[Z", {"\x1b", "[", "[", "Z"}},
    {"keys_around_a_sequence", "a\x1b[Bb", {"a", Ext(80), "b"}},
    // UTF-8 from the sysop's terminal back to CP437.
    {"utf8_a_umlaut", "\xc3\xa4", {"\x84"}},
    {"utf8_capital_o_umlaut", "\xc3\x96", {"\x99"}},
    {"utf8_e_acute", "\xc3\xa9", {"\x82"}},
    {"utf8_n_tilde", "\xc3\xb1", {"\xa4"}},
    {"utf8_c_cedilla", "\xc3\xa7", {"\x87"}},
    {"utf8_a_ring", "\xc3\xa5", {"\x86"}},
    {"utf8_box_line", "\xe2\x94\x80", {"\xc4"}},
    {"utf8_not_in_cp437",
     "\xe2\x82\xac"
     "a",
     {"a"}},  // the euro sign
    {"utf8_stray_continuation",
     "\xa4"
     "a",
     {"a"}},
    {"utf8_broken_by_ascii",
     "\xc3"
     "a",
     {"a"}},
    // The glyph of a control, or of byte 255, is no key.
    {"utf8_control_picture",
     "\xe2\x98\xba"
     "a",
     {"a"}},  // the smiling face of byte 1
    {"utf8_no_break_space",
     "\xc2\xa0"
     "a",
     {"a"}},
};

std::string CaseName(const ::testing::TestParamInfo<KeyCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, KeySequences, ::testing::ValuesIn(kKeyCases), CaseName);

// ---- The Escape wait, with time passed in ----

TEST(KeyDecoderTiming, LoneEscapeWaitsItsFullTime) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  EXPECT_FALSE(decoder.Take(1000 + KeyDecoder::kEscapeWaitMs - 1));
  EXPECT_EQ(decoder.MsUntilTimeout(1000 + KeyDecoder::kEscapeWaitMs - 1), 1);
  EXPECT_EQ(decoder.Take(1000 + KeyDecoder::kEscapeWaitMs), "\x1b");
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_EQ(decoder.MsUntilTimeout(2000), -1);
}

TEST(KeyDecoderTiming, SplitSequenceWithinTheWaitIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  decoder.Feed("[", 1000 + KeyDecoder::kEscapeWaitMs - 1);
  // The wait counts from the last byte, so a slow link can spread a sequence.
  EXPECT_FALSE(decoder.KeyReady(1000 + KeyDecoder::kEscapeWaitMs + 10));
  decoder.Feed("15~", 1000 + KeyDecoder::kEscapeWaitMs + 20);
  EXPECT_EQ(decoder.Take(1000 + KeyDecoder::kEscapeWaitMs + 20), Ext(63));
  EXPECT_FALSE(decoder.HasPending());
}

TEST(KeyDecoderTiming, ByteAfterTheWaitFollowsAnEscapeOfItsOwn) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  decoder.Feed("[A", 1000 + KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(decoder.Take(1100), "\x1b");
  EXPECT_EQ(decoder.Take(1100), "[");
  EXPECT_EQ(decoder.Take(1100), "A");
  EXPECT_FALSE(decoder.Take(1100));
}

TEST(KeyDecoderTiming, UnfinishedSequenceGivesItsBytesAsKeysAfterTheWait) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1", 1000);
  EXPECT_FALSE(decoder.KeyReady(1049));
  EXPECT_TRUE(decoder.KeyReady(1050));
  std::vector<std::string> keys;
  while (auto key = decoder.Take(1050)) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<std::string>{"\x1b", "[", "1"}));
}

TEST(KeyDecoderTiming, SplitUtf8WithinTheWaitIsOneCharacter) {
  KeyDecoder decoder;
  decoder.Feed("\xc3", 1000);
  EXPECT_FALSE(decoder.KeyReady(1010));
  decoder.Feed("\xbc", 1010);
  EXPECT_EQ(decoder.Take(1010), "\x81");  // u umlaut
}

// Noise longer than any key sequence gives the same keys whether it arrives in
// one read or is cut by the reads at any point.
TEST(KeyDecoderTiming, OverlongSequenceGivesTheSameKeysHoweverItIsCut) {
  for (const std::string& noise :
       {"\x1b[" + std::string(40, '1') + "~x", "\x1b[" + std::string(20, '1') + std::string(20, ' ') + "Ax",
        "\x1bO" + std::string(40, '5') + "Px"}) {
    const std::vector<std::string> whole = Decode(noise);
    EXPECT_EQ(whole.back(), "x") << noise;
    for (std::size_t cut = 1; cut < noise.size(); ++cut) {
      KeyDecoder decoder;
      decoder.Feed(noise.substr(0, cut), 1000);
      decoder.Feed(noise.substr(cut), 1000);
      std::vector<std::string> keys;
      while (auto key = decoder.Take(1000 + KeyDecoder::kEscapeWaitMs)) keys.push_back(*key);
      EXPECT_EQ(keys, whole) << "cut at " << cut;
    }
  }
}

TEST(KeyDecoderTiming, LateLfIsAnEnterOfItsOwn) {
  KeyDecoder decoder;
  decoder.Feed("\r", 1000);
  decoder.Feed("\n", 1001);  // the pair, split by the read
  decoder.Feed("\r", 2000);
  decoder.Feed("\n", 3000);  // Ctrl-J, a second later
  std::vector<std::string> keys;
  while (auto key = decoder.Take(3000)) keys.push_back(*key);
  EXPECT_EQ(keys, (std::vector<std::string>{"\r", "\r", "\r"}));
}

// ---- HostKeyboard over a pseudo-terminal ----

class PtyKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test_support::OpenPtyPair(master_, slave_)); }
  void TearDown() override {
    test_support::CloseFd(slave_);
    test_support::CloseFd(master_);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The pty passes bytes on with a little delay: poll the keyboard for a while.
  static bool WaitForKey(HostKeyboard& keyboard) {
    for (int i = 0; i < 200; ++i) {
      if (keyboard.KeyWaiting()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  termios SlaveSettings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyKeyboardTest, RawWhileReadingAndRestoredAfter) {
  const termios before = SlaveSettings();
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    HostKeyboard keyboard(slave_);
    EXPECT_EQ(keyboard.Descriptor(), slave_);
    EXPECT_FALSE(keyboard.KeyWaiting());
    const termios raw = SlaveSettings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 0);

    // Ctrl-C reaches the door as a key, an arrow as its PC key.
    Type("\x03\x1b[A\r");
    ASSERT_TRUE(WaitForKey(keyboard));
    EXPECT_EQ(keyboard.ReadKey(), "\x03");
    ASSERT_TRUE(WaitForKey(keyboard));
    EXPECT_EQ(keyboard.ReadKey(), Ext(72));
    ASSERT_TRUE(WaitForKey(keyboard));
    EXPECT_EQ(keyboard.ReadKey(), "\r");
    EXPECT_EQ(keyboard.ReadKey(), "");
  }
  const termios after = SlaveSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PtyKeyboardTest, LoneEscapeArrivesAfterItsWait) {
  HostKeyboard keyboard(slave_);
  EXPECT_FALSE(keyboard.KeyWaiting());  // raw from here on
  EXPECT_EQ(keyboard.EscapeWaitMs(), -1);
  Type("\x1b");
  pollfd p{slave_, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_FALSE(keyboard.KeyWaiting());
  const int wait = keyboard.EscapeWaitMs();
  EXPECT_GE(wait, 0);
  EXPECT_LE(wait, KeyDecoder::kEscapeWaitMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(KeyDecoder::kEscapeWaitMs + 5));
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), "\x1b");
}

TEST_F(PtyKeyboardTest, VanishedTerminalLeavesNoKeyboard) {
  HostKeyboard keyboard(slave_);
  Type("a");
  ASSERT_TRUE(WaitForKey(keyboard));
  close(master_);
  master_ = -1;
  EXPECT_EQ(keyboard.ReadKey(), "a");  // what was typed before still counts
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.Descriptor(), -1);
  EXPECT_EQ(keyboard.ReadKey(), "");
}

TEST_F(PtyKeyboardTest, DisabledKeyboardReadsNothing) {
  HostKeyboard keyboard(slave_);
  keyboard.Disable();
  Type("a");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.Descriptor(), -1);
  EXPECT_NE(SlaveSettings().c_lflag & ICANON, 0u);
}

TEST(HostKeyboard, PipeIsNoKeyboard) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  HostKeyboard keyboard(fds[0]);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_EQ(keyboard.Descriptor(), -1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace pollwick
