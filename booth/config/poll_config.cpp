// Reads the poll's configuration lines and checks the base name.
#include "booth/config/poll_config.h"

#include <algorithm>

namespace pollwick {

namespace {

// Letters, digits and the punctuation DOS allows in a name, less the full stop,
// colon and backslash that would bring in an extension, drive or directory.
constexpr std::string_view kBaseNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789(){}@#$%^&!-_'`~";

bool IsBaseNameChar(char c) { return kBaseNameChars.find(c) != std::string_view::npos; }

}  // namespace

PollConfig ReadPollConfig(const std::function<std::string()>& next_line, TextForm form) {
  PollConfig config;
  config.Reserved5 = next_line();
  config.Options = ReadOptionLine(config.Reserved5);
  config.Reserved6 = next_line();
  config.Reserved7 = next_line();
  config.BaseName = next_line();
  config.TabulationAnsiPath = next_line();
  config.TabulationPlainPath = next_line();
  config.VotingLogAnsiPath = next_line();
  config.VotingLogPlainPath = next_line();
  config.TitleLine = TextIn(form, next_line());
  config.FooterLine = TextIn(form, next_line());
  return config;
}

bool IsValidBaseName(std::string_view base_name) {
  return std::all_of(base_name.begin(), base_name.end(), IsBaseNameChar);
}

std::string BlankChoiceMessage(int line_number) {
  return "Choice line " + std::to_string(line_number) + " of Pollwick config file is empty!";
}

std::string BlankChoiceNote(int line_number) {
  return "line " + std::to_string(line_number) + ": a blank choice line among the choices";
}

std::string BlankChoiceKeptNote(int line_number) {
  return BlankChoiceNote(line_number) +
         ": the ballot shows it as an empty choice and leaves out the last one; to mend it "
         "without renumbering the stored votes, write a text on line " +
         std::to_string(line_number);
}

std::string EmptyBaseNameKeptNote(const std::string& directory) {
  return std::string(kEmptyBaseNameNote) + ", so the poll keeps its votes in the hidden files .log and .tab in " +
         directory + "; to mend it, write a base name on line 8 and rename .log and .tab to it";
}

std::vector<std::string> ReadChoiceItems(const std::function<std::string()>& next_line, TextForm form) {
  return ChoiceItemsFrom(ReadChoiceLines(next_line, form));
}

std::vector<std::string> ReadChoiceLines(const std::function<std::string()>& next_line, TextForm form) {
  std::vector<std::string> lines;
  lines.reserve(kChoiceLines);
  for (int i = 0; i < kChoiceLines; ++i) lines.push_back(TextIn(form, next_line()));
  return lines;
}

int BlankChoiceLine(const std::vector<std::string>& lines) {
  const auto last_choice =
      std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) { return !line.empty(); });
  const auto end = last_choice.base();  // just past the last choice
  const auto blank = std::find_if(lines.begin(), end, [](const std::string& line) { return line.empty(); });
  return blank == end ? 0 : kFirstChoiceLine + static_cast<int>(blank - lines.begin());
}

std::vector<std::string> ChoiceItemsFrom(const std::vector<std::string>& lines) {
  const auto count = std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return !line.empty(); });
  // A gap among the lines still counts the lines after it, but the entries come
  // from the first lines: a gap becomes an entry of two blanks.
  std::vector<std::string> items;
  for (std::ptrdiff_t i = 0; i < count; ++i) items.push_back(" " + lines[static_cast<std::size_t>(i)] + " ");
  return items;
}

std::string ReadAsUtf8Note(const std::string& config_path) {
  return "config file " + config_path +
         ": read as UTF-8; its title, footer and choices are shown and stored in code page 437";
}

}  // namespace pollwick
