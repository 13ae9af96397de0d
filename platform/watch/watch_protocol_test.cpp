#include "platform/watch/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pollwick {
namespace {

TEST(WatchProtocolTest, SizeReportsAndF5AreReadWhereverTheBytesAreCut) {
  const std::string report = SizeReport({20, 60});
  EXPECT_EQ(report, "\x1b[8;20;60t");
  const std::string f5("\0\x3f", 2);
  const std::string stream = "x" + report + f5 + "\x1b[A" + f5 + SizeReport({30, 100});
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    WatcherInput input;
    const WatcherInput::Messages first = input.Take(stream.substr(0, cut));
    const WatcherInput::Messages second = input.Take(stream.substr(cut));
    EXPECT_EQ(first.f5_presses + second.f5_presses, 2) << "cut at " << cut;
    // The last whole report wins; the first is seen alone when the cut is after it.
    EXPECT_EQ(second.size ? second.size : first.size, (TerminalSize{30, 100})) << "cut at " << cut;
    if (cut >= 1 + report.size() && cut < stream.size()) {
      EXPECT_EQ(first.size, (TerminalSize{20, 60})) << cut;
    }
  }
}

TEST(WatchProtocolTest, BrokenReportsAreDropped) {
  const std::vector<std::string> broken = {
      "\x1b[8;20t",            // one number
      "\x1b[8;;60t",           // an empty number
      "\x1b[8;20;t",           // an empty number
      "\x1b[9;20;60t",         // another report
      "\x1b[8;20x;60t",        // a stray byte
      "\x1b[8;123456789;60t",  // too long
      "\x1b[8;20;60",          // never ended
  };
  for (const std::string& bytes : broken) {
    WatcherInput input;
    EXPECT_FALSE(input.Take(bytes).size.has_value()) << bytes.substr(1);
    // What follows a broken report is still read.
    EXPECT_EQ(input.Take(SizeReport({24, 80})).size, (TerminalSize{24, 80})) << bytes.substr(1);
  }
}

}  // namespace
}  // namespace pollwick
