// The two web files of one poll, built from the same results so the page and
// the JSON always agree.
#include "booth/web/web_publish.h"

#include <cstdlib>

#include "booth/web/web_json.h"
#include "booth/web/web_page.h"
#include "booth/web/web_results.h"
#include "platform/files/files.h"
#include "platform/files/trusted_path.h"

namespace pollwick {

namespace {

std::string InDirectory(const std::string& directory, const std::string& name) {
  return directory + (directory.back() == '/' ? "" : "/") + name;
}

}  // namespace

std::string WebDirectoryFromEnvironment() {
  const char* value = std::getenv(kWebVariable);
  return value != nullptr ? value : "";
}

std::string WebPagePath(const std::string& web_directory, const std::string& base_name) {
  return InDirectory(web_directory, base_name + ".html");
}

std::string WebJsonPath(const std::string& web_directory, const std::string& base_name) {
  return InDirectory(web_directory, base_name + ".json");
}

void PublishWebResults(const std::string& web_directory, const PollConfig& config,
                       const std::vector<std::string>& choice_items, const std::vector<std::int16_t>& counts,
                       const std::string& updated) {
  if (web_directory.empty()) return;
  const WebResults results = MakeWebResults(config, choice_items, counts, updated);
  // The directory is walked once; both files are reached from it.
  const TrustedTarget directory("web directory", web_directory, TrustedTarget::Access::kDirectory);
  WriteFileAtomically(directory, config.BaseName + ".html", WebPagePath(web_directory, config.BaseName),
                      ResultsPage(results));
  WriteFileAtomically(directory, config.BaseName + ".json", WebJsonPath(web_directory, config.BaseName),
                      ResultsJson(results));
}

}  // namespace pollwick
