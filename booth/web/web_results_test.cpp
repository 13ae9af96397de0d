/*
 * Runs small polls through MakeWebResults and compares the resulting fields, the JSON and the page
 * with values worked out by hand. Titles carrying markup, quotes and code page 437 bytes show
 * where conversion ends and escaping begins, and the JSON is read back through ReadPollSummary to
 * prove that writer and reader agree. The last test covers link encoding on its own.
 */
#include "booth/web/web_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booth/reports/vote_shares.h"
#include "booth/web/web_json.h"
#include "booth/web/web_json_reader.h"
#include "booth/web/web_page.h"
#include "booth/web/web_text.h"

namespace pollwick {
namespace {

PollConfig PageConfig(std::string title, std::string footer) {
  PollConfig config;
  config.BaseName = "poll";
  config.TitleLine = std::move(title);
  config.FooterLine = std::move(footer);
  return config;
}

// One blank on each side, as MakeWebResults expects: it cuts exactly one character from either
// end.
const std::vector<std::string> kItems = {" Yes ", " No ", " Maybe "};

TEST(WebResultsTest, SharesAreTheResultsScreensAndTextsLoseTheBallotsBlanks) {
  // The extra 9 must be cut off before the shares are taken; left in, it would raise the total
  // from 7 to 16 and shrink each share.
  const WebResults results = MakeWebResults(PageConfig("T", ""), kItems, {2, 2, 3, 9}, "2026-12-24T20:03:44+01:00");
  ASSERT_EQ(results.choices.size(), 3u);  // the tally's fourth count has no choice
  EXPECT_EQ(results.total, 7);
  const std::vector<int> screen = ShareTenths({2, 2, 3});
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(results.choices[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(results.choices[i].share_tenths, screen[i]);
  }
  EXPECT_EQ(results.choices[2].text, "Maybe");
  EXPECT_EQ(results.choices[2].votes, 3);
}

TEST(WebResultsTest, JsonHasTheFixedShapeAndOneDecimalPerShare) {
  const WebResults results =
      MakeWebResults(PageConfig("Best \"BBS\"", ""), kItems, {2, 2, 3}, "2026-12-24T20:03:44+01:00");
  // Two votes of 7 are 28.57 percent, shown as 28.6, and three are 42.86. Rounding that to 42.9
  // would bring the sum to 100.1, so the last share is 42.8.
  EXPECT_EQ(ResultsJson(results),
            "{\"title\": \"Best \\\"BBS\\\"\", \"footer\": \"\", \"total\": 7, \"updated\": "
            "\"2026-12-24T20:03:44+01:00\",\n \"choices\": [\n"
            "  {\"number\": 1, \"text\": \"Yes\", \"votes\": 2, \"share\": 28.6},\n"
            "  {\"number\": 2, \"text\": \"No\", \"votes\": 2, \"share\": 28.6},\n"
            "  {\"number\": 3, \"text\": \"Maybe\", \"votes\": 3, \"share\": 42.8}]}\n");
  const WebResults none = MakeWebResults(PageConfig("T", "F"), kItems, {0, 0, 0}, "x");
  // The closing brace in the needle pins the end of the number, so a share written with more
  // decimals would not match.
  EXPECT_NE(ResultsJson(none).find("\"votes\": 0, \"share\": 0.0}"), std::string::npos);
}

TEST(WebResultsTest, ConfigurationTextIsUnicodeAndEscapedWherePublished) {
  // An ANSI colour in the title is for the callers; 0x82 is e acute, 0x01 a smiling face, 0xDB a full block.
  const std::string title = "\x1b[1;33m<script>alert(1)</script> caf\x82 \"&\" \x01\\ \xdb";
  const WebResults results = MakeWebResults(PageConfig(title, "a\tb"), kItems, {1, 0, 0}, "2026-12-24T20:03:44+01:00");
  // The title in WebResults is converted but not yet escaped; ResultsPage and ResultsJson each
  // escape it for their own format, so escaping it earlier would do so twice.
  EXPECT_EQ(results.title, "<script>alert(1)</script> café \"&\" ☺\\ █");

  const std::string page = ResultsPage(results);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("<h1>&lt;script&gt;alert(1)&lt;/script&gt; café &quot;&amp;&quot; ☺\\ █</h1>"),
            std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);

  const std::optional<PollSummary> read = ReadPollSummary(ResultsJson(results));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->title, results.title);
  EXPECT_EQ(read->total, 1);
  // WebText lets a tab through, and JSON forbids it raw inside a string, so it has to appear as an
  // escape.
  EXPECT_NE(ResultsJson(results).find("\"footer\": \"a\\u0009b\""), std::string::npos);
}

TEST(WebResultsTest, PageHasABarTitleAndTableRowPerChoiceAndNoExternalResource) {
  const WebResults results =
      MakeWebResults(PageConfig("T", "Vote daily"), kItems, {4, 0, 1}, "2026-12-24T20:03:44+01:00");
  const std::string page = ResultsPage(results);
  // Bars scale to the largest count.
  EXPECT_NE(page.find("class=\"fill\" x=\"0\" y=\"0\" width=\"100.0%\""), std::string::npos);
  EXPECT_NE(page.find("class=\"fill\" x=\"0\" y=\"0\" width=\"0.0%\""), std::string::npos);
  // Bar and share differ on purpose: one vote is a quarter of the largest count, 4, but a fifth of
  // the total, 5, hence the 20.0% in this choice's title below.
  EXPECT_NE(page.find("class=\"fill\" x=\"0\" y=\"0\" width=\"25.0%\""), std::string::npos);
  EXPECT_NE(page.find("<title id=\"bar-1\">Yes: 4 votes, 80.0%</title>"), std::string::npos);
  EXPECT_NE(page.find("<title id=\"bar-3\">Maybe: 1 vote, 20.0%</title>"), std::string::npos);
  EXPECT_NE(page.find("<th scope=\"row\">No</th><td class=\"n\">0</td><td class=\"n\">0.0%</td>"), std::string::npos);
  EXPECT_NE(page.find("<p>Vote daily</p>"), std::string::npos);
  EXPECT_NE(page.find("<time datetime=\"2026-12-24T20:03:44+01:00\">2026-12-24 20:03:44 +01:00</time>"),
            std::string::npos);
  // Each needle is a way for a page to load or link to something. "http" cannot be among them,
  // because the SVG namespace attribute contains it without fetching anything.
  for (const char* external : {"src=", "href=", "url(", "@import", "<script", "<link"}) {
    EXPECT_EQ(page.find(external), std::string::npos) << external;
  }
  // With no votes the largest count is 0, so this also takes the bars through that case. The time
  // "x" is too short for ReadableTime to split off an offset.
  const std::string untitled = ResultsPage(MakeWebResults(PageConfig("", ""), kItems, {0, 0, 0}, "x"));
  EXPECT_NE(untitled.find("<h1>Poll results</h1>"), std::string::npos);
}

TEST(WebTextTest, LinksArePercentEncodedByteForByte) {
  EXPECT_EQ(PercentEncoded("best-bbs_2.html"), "best-bbs_2.html");
  // The byte 0x82 stays %82 and is not turned into UTF-8 first, because a link must name the file
  // by its exact bytes.
  EXPECT_EQ(PercentEncoded("a b#?%&\"<\x82.html"), "a%20b%23%3F%25%26%22%3C%82.html");
}

}  // namespace
}  // namespace pollwick
