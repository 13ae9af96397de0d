#include "booth/web/web_json_reader.h"

#include <gtest/gtest.h>

namespace pollwick {
namespace {

TEST(ReadPollSummaryTest, TakesTitleAndTotalAndStepsOverTheRest) {
  const std::optional<PollSummary> read = ReadPollSummary(
      " {\"choices\": [{\"n\": [1, -2.5e+3, true, null, {}]}], \"title\": \"A\\u00e9\\ud83d\\ude00\\n\\/\", "
      "\"total\": 12, \"x\": false}\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->title, "Aé😀\n/");
  EXPECT_EQ(read->total, 12);
}

TEST(ReadPollSummaryTest, DamagedOrIncompleteJsonGivesNothing) {
  const char* const cases[] = {
      "",
      "{\"title\": \"A\"}",                             // no total
      "{\"total\": 3}",                                 // no title
      "{\"title\": 5, \"total\": 3}",                   // title not a string
      "{\"title\": \"A\", \"total\": 3.5}",             // total not whole
      "{\"title\": \"A\", \"total\": 3",                // cut short
      "{\"title\": \"A\", \"total\": 3} x",             // trailing bytes
      "{\"title\": \"A\", \"total\": 03}",              // leading zero
      "{\"title\": \"A\nB\", \"total\": 3}",            // raw control in a string
      "{\"title\": \"\\ud800\", \"total\": 3}",         // lone surrogate
      "{\"title\": \"A\", \"total\": 3, \"y\": [1,]}",  // trailing comma
      "{\"title\": \"A\", \"total\": 3, \"y\": tru}",   // broken literal
  };
  for (const char* json : cases) EXPECT_FALSE(ReadPollSummary(json).has_value()) << json;
  const std::string deep =
      "{\"title\": \"A\", \"total\": 3, \"y\": " + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_FALSE(ReadPollSummary(deep).has_value());
}

}  // namespace
}  // namespace pollwick
