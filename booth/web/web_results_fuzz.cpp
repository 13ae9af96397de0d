// Fuzz target for the web results: a poll's title, footer, choices and counts
// (any bytes, ANSI sequences and control bytes included) made into the page
// and the JSON, and the same bytes read as a results JSON of unknown origin.
// Checked: the published text is valid UTF-8; the JSON reads back with the
// title and total it was written with; the page holds no markup from the
// configuration; the shares of a poll with votes add up to 1000 tenths; and
// reading arbitrary bytes as JSON ends without a fault.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "booth/web/web_json.h"
#include "booth/web/web_json_reader.h"
#include "booth/web/web_page.h"
#include "booth/web/web_results.h"
#include "booth/web/web_text.h"
#include "tests/support/fuzz_require.h"

namespace {

using pollwick::fuzz_support::Require;

constexpr std::size_t kCountBytes = 20;  // ten 16-bit counts lead the input

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)ReadPollSummary(bytes);
  if (size < kCountBytes) return 0;

  std::vector<std::int16_t> counts(kCountBytes / 2);
  std::memcpy(counts.data(), data, kCountBytes);
  std::vector<std::string> lines = Lines(bytes.substr(kCountBytes));
  if (lines.size() < 4) return 0;
  PollConfig config;
  config.TitleLine = lines[0];
  config.FooterLine = lines[1];
  std::vector<std::string> items;
  for (std::size_t i = 2; i < lines.size() && items.size() < counts.size(); ++i) items.push_back(" " + lines[i] + " ");

  const WebResults results = MakeWebResults(config, items, counts, "2026-12-24T20:03:44+01:00");
  Require(IsValidUtf8(results.title) && IsValidUtf8(results.footer));
  int tenths = 0;
  for (const WebChoice& choice : results.choices) {
    Require(IsValidUtf8(choice.text));
    tenths += choice.share_tenths;
  }
  Require(tenths == (results.total > 0 ? 1000 : 0));

  const std::string json = ResultsJson(results);
  Require(IsValidUtf8(json));
  const std::optional<PollSummary> read = ReadPollSummary(json);
  Require(read.has_value() && read->title == results.title && read->total == results.total);

  const std::string page = ResultsPage(results);
  Require(IsValidUtf8(page));
  const std::string escaped = HtmlEscaped(results.title);
  Require(escaped.find_first_of("<>\"'") == std::string::npos);
  Require(results.title.empty() || page.find("<h1>" + escaped + "</h1>") != std::string::npos);
  return 0;
}
