// The configuration file as the door's start-up finds it, and its lines
// listed for the sysop to compare with what was meant.
#include "booth/tools/check_config_file.h"

#include <vector>

#include "booth/config/poll_config.h"
#include "booth/tools/check_printout.h"
#include "door/startup/config_file.h"
#include "door/startup/drop_file_check.h"
#include "door/startup/startup_checks.h"
#include "door/text/utf8_text.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

constexpr int kConfigLines = 24;
constexpr int kTitleLine = 13;

const char* LineMeaning(int line) {
  static const char* const kMeanings[] = {
      "drop file",
      "drop-file kind",
      "serial interrupt line",
      "serial speed",
      "reserved",
      "reserved",
      "reserved",
      "base name",
      "tabulation, ANSI",
      "tabulation, plain",
      "voting log, ANSI",
      "voting log, plain",
      "title",
      "footer",
  };
  return line <= 14 ? kMeanings[line - 1] : "choice";
}

// Every line as the door's reader reads it, for the sysop to compare with
// what was meant; the judgements follow in their sections.
void ListConfigLines(const std::string& name, Findings& report) {
  ConfigFile config;
  if (!config.Open(name)) return;
  std::vector<std::string> lines(kConfigLines);
  for (std::string& line : lines) line = config.NextLine();
  int last = kConfigLines;
  while (last > kFirstChoiceLine - 1 && lines[last - 1].empty()) --last;
  for (int line = 1; line <= last; ++line) {
    std::string label = "line " + std::to_string(line) + " (" + LineMeaning(line);
    if (line >= kFirstChoiceLine) label += " " + std::to_string(line - kFirstChoiceLine + 1);
    // Text lines as the door uses them; paths and the base name as bytes.
    const std::string text = line >= kTitleLine ? TextIn(config.Form(), lines[line - 1]) : lines[line - 1];
    report.Ok(label + "): " + (text.empty() ? "(empty)" : ShownText(text)));
  }
}

}  // namespace

bool CheckConfigurationFile(const std::string& name, Findings& report) {
  report.Section("configuration " + name);
  std::string problem;
  try {
    problem = FileProblem(name);
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
    return false;
  }
  if (problem == kEmptyFileProblem) NoteEmptyFile("config file", NamedWithDirectory(name), report);
  if (!problem.empty()) {
    report.Fault(ConfigFileFault(name, problem));
    return false;
  }
  report.Ok("config file " + NamedWithDirectory(name));
  ListConfigLines(name, report);
  return true;
}

}  // namespace pollwick
