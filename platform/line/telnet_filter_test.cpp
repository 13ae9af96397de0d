/*
 * Runs byte streams through TelnetFilter and compares the data bytes and queued replies with
 * expected strings. One table of cases drives the main test, which replays each case whole, split
 * at each inner point and byte by byte, with a fresh filter every time. The remaining tests cover
 * what the table does not: the emptied reply queue, the refusal limit under load, and the two
 * static helpers for outgoing bytes.
 */
#include "platform/line/telnet_filter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace pollwick {
namespace {

const std::string IAC = "\xFF";
const std::string WILL = "\xFB";
const std::string WONT = "\xFC";
const std::string DO = "\xFD";
const std::string DONT = "\xFE";
const std::string SB = "\xFA";
const std::string SE = "\xF0";
// Built by count because a string made from the literal "\0" stops at the terminator and would be
// empty. kBinary below needs the same form.
const std::string NUL(1, '\0');
const std::string kNaws = "\x1F";
const std::string kTerminalType = "\x18";
const std::string kEcho = "\x01";
const std::string kSga = "\x03";
const std::string kBinary(1, '\0');

struct FilterCase {
  const char* name;
  std::string received;
  std::string data;
  std::string replies;
};

// The size limit cases turn on the option byte being counted. With 600 x's, the option and 511 x's
// make 512, so 89 x's come out as data. With 510 x's the count is 511 and IAC SE still closes the
// subnegotiation; 1020 IACs are 510 pairs, which also gives 511. A literal such as "\xFF" must be
// split before a letter like e, since a hex escape takes in every hex digit that follows.
const std::vector<FilterCase>& Cases() {
  static const std::vector<FilterCase> cases{
      {"plain keys", "12\r\n", "12\r\n", ""},
      {"IAC IAC in a name", "Zo" + IAC + IAC + "e",
       "Zo\xFF"
       "e",
       ""},
      {"offer refused", "a" + IAC + WILL + kNaws + "b", "ab", IAC + DONT + kNaws},
      {"request refused", IAC + DO + kTerminalType, "", IAC + WONT + kTerminalType},
      {"refusal and withdrawal not answered", IAC + WONT + kNaws + IAC + DONT + kTerminalType, "", ""},
      {"each request refused once", IAC + DO + kNaws + IAC + DO + kNaws, "", IAC + WONT + kNaws + IAC + WONT + kNaws},
      {"echo, go-ahead and binary left as they are",
       IAC + WILL + kEcho + IAC + DO + kEcho + IAC + DONT + kSga + IAC + DO + kSga + IAC + WILL + kBinary + IAC + DO +
           kBinary,
       "", ""},
      {"window size subnegotiation", "x" + IAC + SB + kNaws + NUL + "\x50" + NUL + "\x19" + IAC + SE + "y", "xy", ""},
      {"255 inside a subnegotiation", IAC + SB + kNaws + "\x01" + IAC + IAC + NUL + "\x19" + IAC + SE + "z", "z", ""},
      {"unterminated subnegotiation ends at the next command",
       IAC + SB + kTerminalType + "junk" + IAC + WILL + kNaws + "k", "k", IAC + DONT + kNaws},
      // The option byte counts: 512 bytes are dropped, the rest is the caller's.
      {"subnegotiation without its end stops after 512 bytes", IAC + SB + kTerminalType + std::string(600, 'x') + "2\r",
       std::string(89, 'x') + "2\r", ""},
      {"subnegotiation of 511 bytes ends at IAC SE", IAC + SB + kTerminalType + std::string(510, 'x') + IAC + SE + "k",
       "k", ""},
      {"subnegotiation of 512 bytes, its IAC SE a stray command",
       IAC + SB + kTerminalType + std::string(511, 'x') + IAC + SE + "k", "k", ""},
      {"IAC IAC in a subnegotiation counts as one byte",
       IAC + SB + kTerminalType + std::string(1020, IAC[0]) + IAC + SE + "k", "k", ""},
      {"two-byte commands", IAC + "\xF1" + "1" + IAC + "\xF9" + "2" + IAC + "\xF3", "12", ""},  // NOP, GA, break
      {"Are You There gets a bell", "1" + IAC + "\xF6" + "2", "12", "\a"},
      {"CR NUL is Enter", "5\r" + NUL, "5\r", ""},
      {"CR LF stays", "5\r\n", "5\r\n", ""},
      {"CR CR NUL", "\r\r" + NUL + "a", "\r\ra", ""},
      {"NUL not after CR is data", NUL + "a", NUL + "a", ""},
      {"command between keys of a sequence", "\x1b[" + IAC + DO + kNaws + "A", "\x1b[A", IAC + WONT + kNaws},
      {"an option refused twice, later requests for it ignored",
       IAC + DO + kNaws + IAC + WILL + kNaws + IAC + DO + kNaws + IAC + WILL + kNaws + "k", "k",
       IAC + WONT + kNaws + IAC + DONT + kNaws},
      {"each option has its own two refusals",
       IAC + DO + kNaws + IAC + DO + kNaws + IAC + DO + kNaws + IAC + WILL + kTerminalType + IAC + WILL + kTerminalType,
       "", IAC + WONT + kNaws + IAC + WONT + kNaws + IAC + DONT + kTerminalType + IAC + DONT + kTerminalType},
  };
  return cases;
}

struct Result {
  std::string data;
  std::string replies;
};

// One filter takes all the pieces, so a command cut between two of them depends on the state it
// keeps. Replies are collected after each piece and joined, which makes their order comparable
// with a single read.
Result Feed(const std::vector<std::string>& reads) {
  TelnetFilter filter;
  Result result;
  for (const std::string& piece : reads) {
    result.data += filter.Incoming(piece);
    result.replies += filter.TakeReplies();
  }
  return result;
}

TEST(TelnetFilter, EveryCaseGivesTheSameResultWhereverTheReadsAreCut) {
  for (const FilterCase& c : Cases()) {
    const Result whole = Feed({c.received});
    EXPECT_EQ(whole.data, c.data) << c.name;
    EXPECT_EQ(whole.replies, c.replies) << c.name;
    // Starts at 1 and stops short of the size, so neither piece is empty; the whole input was
    // checked above.
    for (std::size_t cut = 1; cut < c.received.size(); ++cut) {
      const Result split = Feed({c.received.substr(0, cut), c.received.substr(cut)});
      EXPECT_EQ(split.data, c.data) << c.name << ", cut after byte " << cut;
      EXPECT_EQ(split.replies, c.replies) << c.name << ", cut after byte " << cut;
    }
    std::vector<std::string> bytes;
    for (const char ch : c.received) bytes.emplace_back(1, ch);
    const Result single = Feed(bytes);
    EXPECT_EQ(single.data, c.data) << c.name << ", one byte per read";
    EXPECT_EQ(single.replies, c.replies) << c.name << ", one byte per read";
  }
}

TEST(TelnetFilter, RepliesAreTakenOnce) {
  TelnetFilter filter;
  filter.Incoming(IAC + WILL + kNaws);
  EXPECT_EQ(filter.TakeReplies(), IAC + DONT + kNaws);
  EXPECT_EQ(filter.TakeReplies(), "");
}

// The first round uses up both refusals of an option, DO drawing WONT and WILL drawing DONT, so
// the other 49 rounds add nothing. Option 255 is included: after a verb the byte is taken as an
// option, not as IAC.
TEST(TelnetFilter, AFloodOfRequestsGetsAtMostTwoRefusalsPerOption) {
  TelnetFilter filter;
  std::string replies;
  for (int round = 0; round < 50; ++round) {
    std::string flood;
    for (int option = 0; option < 256; ++option)
      flood += IAC + DO + static_cast<char>(option) + IAC + WILL + static_cast<char>(option);
    EXPECT_EQ(filter.Incoming(flood), "");
    replies += filter.TakeReplies();
  }
  // Every option but the three the BBS settled, twice each, 3 bytes a refusal.
  EXPECT_EQ(replies.size(), std::size_t{253 * 2 * 3});
}

TEST(TelnetFilter, ACutInsideACommandEndsWhereTheCommandDoes) {
  // a b IAC IAC c IAC WONT NAWS d
  const std::string out = "ab" + IAC + IAC + "c" + IAC + WONT + kNaws + "d";
  // Indexed by cut, from 0 to 9 for the nine bytes of out, so a change to out needs a matching
  // change here. A cut at 3 falls inside IAC IAC and moves to 4; cuts at 6 and 7 fall inside IAC
  // WONT NAWS and move to 8.
  const std::size_t expected_end[] = {0, 1, 2, 4, 4, 5, 8, 8, 8, 9};
  for (std::size_t cut = 0; cut <= out.size(); ++cut) {
    EXPECT_EQ(TelnetFilter::CommandEnd(out, cut), expected_end[cut]) << "cut after byte " << cut;
  }
}

TEST(TelnetFilter, OutgoingDoublesEvery255AndNothingElse) {
  std::string all;
  for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
  const std::string out = TelnetFilter::Outgoing(all);
  // 255 is the last value in all, so its double is simply one more byte at the end, 257 in total.
  EXPECT_EQ(out, all + "\xFF");
  EXPECT_EQ(TelnetFilter::Outgoing("\xFF\xFF"), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(TelnetFilter::Outgoing(""), "");
}

}  // namespace
}  // namespace pollwick
