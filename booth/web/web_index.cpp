// The index reads each poll's JSON, the one file a poll publishes whole under
// its own lock, so listing many polls never waits on a vote in progress.
#include "booth/web/web_index.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "booth/web/web_json_reader.h"
#include "booth/web/web_text.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// A results JSON of ten choices is a few kilobytes; anything far larger is
// not one.
constexpr std::int64_t kLargestJson = 1 << 20;
constexpr std::string_view kJsonExtension = ".json";

constexpr char kStyle[] = R"(*{box-sizing:border-box}
body{margin:0;padding:12px;font-family:"DejaVu Sans",Verdana,sans-serif;line-height:1.4;color:#1a1a1a;background:#fff}
main{max-width:960px;margin:0 auto}
h1{font-size:1.5rem}
ul{padding-left:1.2em}
li{margin:0 0 8px;overflow-wrap:anywhere}
a{color:#1f4f8a}
)";

// The base names of the results JSON files in the directory, sorted. A
// name starting with '.' is a temporary of a file being replaced, not a poll.
std::vector<std::string> PublishedBaseNames(const std::string& web_directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(web_directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= kJsonExtension.size() || !name.ends_with(kJsonExtension) || name.starts_with('.')) continue;
    names.push_back(name.substr(0, name.size() - kJsonExtension.size()));
  }
  if (error) throw DoorFailure("web directory " + web_directory + ": cannot be listed: " + error.message());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<PollSummary> ReadSummary(const std::string& json_file) {
  const std::optional<std::int64_t> size = ReadableRegularFileSize(json_file);
  if (!size || *size > kLargestJson) return std::nullopt;
  const PlatformFile file("poll's web JSON", json_file, PlatformFile::Mode::kReadIfPresent);
  if (!file.IsOpen()) return std::nullopt;
  return ReadPollSummary(file.ReadAt(0, static_cast<std::size_t>(*size)));
}

std::string Entry(const WebIndexEntry& entry) {
  if (!entry.has_results) return "<li>" + HtmlEscaped(WebText(entry.base_name)) + ": no results yet</li>\n";
  return "<li><a href=\"" + PercentEncoded(entry.base_name + ".html") + "\">" + HtmlEscaped(entry.title) +
         "</a>: " + std::to_string(entry.total) + (entry.total == 1 ? " vote" : " votes") + "</li>\n";
}

}  // namespace

std::string WebIndexPage(const std::vector<WebIndexEntry>& entries) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Polls</title>\n<style>\n";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<main>\n<h1>Polls</h1>\n<ul>\n";
  for (const WebIndexEntry& entry : entries) out += Entry(entry);
  return out + "</ul>\n</main>\n</body>\n</html>\n";
}

bool WriteWebIndex(const std::string& web_directory, const IndexLockWait& wait, const IndexNote& note) {
  const std::string slash = web_directory.ends_with('/') ? "" : "/";
  const PlatformFile lock("web index lock", web_directory + slash + kWebIndexLockName,
                          PlatformFile::LockFile::kWithheldFromOthers, note);
  if (!wait) {
    lock.LockExclusive(PlatformFile::LockWait::kThroughSignals);
  } else {
    while (!lock.TryLockExclusive()) {
      if (!wait()) return false;
    }
  }
  std::vector<WebIndexEntry> entries;
  for (const std::string& base_name : PublishedBaseNames(web_directory)) {
    const std::string json_file = web_directory + slash + base_name + std::string(kJsonExtension);
    WebIndexEntry entry;
    entry.base_name = base_name;
    if (const std::optional<std::string> owner = OwnerOutsideTheDoor(json_file)) {
      if (note) {
        note("web JSON " + json_file + " belongs to " + *owner +
             ", not to the door's user or root: the index leaves it out");
      }
      continue;
    }
    if (const std::optional<PollSummary> summary = ReadSummary(json_file)) {
      entry.has_results = true;
      entry.title = summary->title;
      entry.total = summary->total;
    }
    entries.push_back(std::move(entry));
  }
  WriteFileAtomically(web_directory + slash + "index.html", WebIndexPage(entries));
  return true;
}

}  // namespace pollwick
