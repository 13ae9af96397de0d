// The index reads each poll's JSON, the one file a poll publishes whole under
// its own lock, so listing many polls never waits on a vote in progress.
#include "booth/web/web_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "booth/web/web_json_reader.h"
#include "booth/web/web_text.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/files/trusted_path.h"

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
std::vector<std::string> PublishedBaseNames(const TrustedTarget& directory, const std::string& web_directory) {
  const std::optional<std::vector<std::string>> all = NamesIn(directory);
  if (!all) {
    throw DoorFailure("web directory " + web_directory + ": cannot be listed: " + std::strerror(errno));
  }
  std::vector<std::string> names;
  for (const std::string& name : *all) {
    if (name.size() <= kJsonExtension.size() || !name.ends_with(kJsonExtension) || name.starts_with('.')) continue;
    names.push_back(name.substr(0, name.size() - kJsonExtension.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<PollSummary> ReadSummary(const TrustedTarget& directory, const std::string& name,
                                       const std::string& json_file) {
  // Anything but a regular file of a sensible size is no poll's JSON.
  const TrustedTarget target("poll's web JSON", directory, name, TrustedTarget::Access::kRead);
  if (target.Error() != 0 || !target.Exists() || target.Size() > kLargestJson) return std::nullopt;
  const PlatformFile file("poll's web JSON", directory, name, json_file, PlatformFile::Mode::kReadIfPresent);
  if (!file.IsOpen()) return std::nullopt;
  // Measured on the open file: the name may have changed hands since the look.
  const std::int64_t size = file.Size();
  if (size > kLargestJson) return std::nullopt;
  return ReadPollSummary(file.ReadAt(0, static_cast<std::size_t>(size)));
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
  // The directory is walked once; the lock, every JSON and the index are
  // reached from it.
  const TrustedTarget directory("web directory", web_directory, TrustedTarget::Access::kDirectory);
  const PlatformFile lock("web index lock", directory, kWebIndexLockName, web_directory + slash + kWebIndexLockName,
                          PlatformFile::LockFile::kWithheldFromOthers, note);
  if (!wait) {
    lock.LockExclusive(PlatformFile::LockWait::kThroughSignals);
  } else {
    while (!lock.TryLockExclusive()) {
      if (!wait()) return false;
    }
  }
  std::vector<WebIndexEntry> entries;
  for (const std::string& base_name : PublishedBaseNames(directory, web_directory)) {
    const std::string json_name = base_name + std::string(kJsonExtension);
    const std::string json_file = web_directory + slash + json_name;
    WebIndexEntry entry;
    entry.base_name = base_name;
    if (const std::optional<std::string> owner = OwnerOutsideTheDoor(directory, json_name)) {
      if (note) {
        note("web JSON " + json_file + " belongs to " + *owner +
             ", not to the door's user or root: the index leaves it out");
      }
      continue;
    }
    if (const std::optional<PollSummary> summary = ReadSummary(directory, json_name, json_file)) {
      entry.has_results = true;
      entry.title = summary->title;
      entry.total = summary->total;
    }
    entries.push_back(std::move(entry));
  }
  WriteFileAtomically(directory, "index.html", web_directory + slash + "index.html", WebIndexPage(entries));
  return true;
}

}  // namespace pollwick
