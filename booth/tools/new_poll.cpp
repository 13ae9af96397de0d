// pollwick --new. The configuration it writes is the smallest one that runs
// as it stands: a DOOR.SYS beside it (the manual shows where to point line 1),
// report names made from the base name, and screens that fit above the list.
#include "booth/tools/new_poll.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "booth/config/poll_config.h"
#include "booth/store/poll_file_names.h"
#include "booth/tools/new_poll_screens.h"
#include "door/text/utf8_text.h"
#include "platform/base/cp437.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/os/sysop_channel.h"

namespace pollwick {

namespace {

constexpr std::size_t kMostChoices = kChoiceLines;
constexpr char kUsage[] =
    "usage: pollwick --new <base name> \"<title>\" \"<choice>\" \"<choice>\" [...] (2 to 10 choices)";

// The lines a new configuration starts with: a DOOR.SYS (kind 1) in the
// poll's directory, interrupt line 4 (COM1's), 38400 bit/s.
constexpr const char* kDropFileLines[] = {"DOOR.SYS", "1", "4", "38400"};
constexpr int kReservedLines = 3;
constexpr const char* kReportSuffixes[] = {"-tally.ans", "-tally.txt", "-log.ans", "-log.txt"};

bool IsControl(unsigned char byte) { return byte < 32 || byte == 127; }

// What a sysop types is UTF-8; the door's files hold code page 437 (a
// character without a CP437 form becomes "?"). A control byte becomes "?"
// too: a line end in a choice would split the configuration.
std::string Cp437Text(std::string_view utf8) {
  std::string text = Utf8ToCp437(utf8);
  for (char& ch : text) {
    if (IsControl(static_cast<unsigned char>(ch))) ch = '?';
  }
  return text;
}

// The text as UTF-8 once more, each CP437 letter or sign the character the
// door will show for it; ASCII (line ends too) stays as it is.
std::string Utf8Text(std::string_view cp437) {
  std::string text;
  for (const char ch : cp437) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x80) {
      text += ch;
    } else {
      text += Cp437ToUtf8(byte);
    }
  }
  return text;
}

bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// A configuration or plain screen whose texts are all ASCII stays ASCII;
// one with another character is written in UTF-8, as the sysop's editor
// shows it and as the door reads it back (the ANSI screen stays code page
// 437, the form its box characters are drawn in).
bool WritesUtf8(const NewPoll& poll) {
  if (!IsPlainAscii(Cp437Text(poll.title))) return true;
  return std::any_of(poll.choices.begin(), poll.choices.end(),
                     [](const std::string& choice) { return !IsPlainAscii(Cp437Text(choice)); });
}

std::string InFileForm(const NewPoll& poll, const std::string& cp437) {
  return WritesUtf8(poll) ? Utf8Text(cp437) : cp437;
}

std::string ExistingFileRefusal(const std::string& base_name) {
  std::vector<std::string> names = NewPollFileNames(base_name);
  for (const std::string& name : {VoterFileName(base_name), TallyFileName(base_name), JournalFileName(base_name)}) {
    names.push_back(name);
  }
  for (const std::string& name : names) {
    const FoundPath found = FindPath(name);
    if (found.exists) {
      return found.path + " already exists in " + CurrentDirectory() + "; --new writes over no file";
    }
  }
  return {};
}

// Made new, never over a file that appeared since the check.
void CreateFile(const std::string& name, const std::string& bytes) {
  const PlatformFile file("new file", name, PlatformFile::Mode::kCreatingNew);
  file.WriteAt(0, bytes);
  file.Sync();
}

}  // namespace

NewPoll NewPollFromArguments(const std::vector<std::string>& arguments) {
  NewPoll poll;
  if (!arguments.empty()) poll.base_name = arguments[0];
  if (arguments.size() > 1) poll.title = arguments[1];
  if (arguments.size() > 2) poll.choices.assign(arguments.begin() + 2, arguments.end());
  return poll;
}

std::vector<std::string> NewPollFileNames(const std::string& base_name) {
  return {base_name + ".cfg", base_name + ".asc", base_name + ".ans"};
}

std::string NewPollRefusal(const NewPoll& poll) {
  if (poll.base_name.empty()) return std::string("no base name given; ") + kUsage;
  if (!IsValidBaseName(poll.base_name)) {
    return "base name \"" + poll.base_name +
           "\": a base name holds only letters, digits and ( ) { } @ # $ % ^ & ! - _ ' ` ~ (no extension, no "
           "directory)";
  }
  if (poll.choices.size() < kMinimumChoices || poll.choices.size() > kMostChoices) {
    const std::size_t given = poll.choices.size();
    return std::to_string(given) + (given == 1 ? " choice" : " choices") + " given, a poll has 2 to 10; " + kUsage;
  }
  for (std::size_t i = 0; i < poll.choices.size(); ++i) {
    if (poll.choices[i].empty()) return "choice " + std::to_string(i + 1) + " is empty";
  }
  return ExistingFileRefusal(poll.base_name);
}

std::string NewPollConfiguration(const NewPoll& poll) {
  std::vector<std::string> lines(std::begin(kDropFileLines), std::end(kDropFileLines));
  lines.resize(lines.size() + kReservedLines);
  lines.push_back(poll.base_name);
  for (const char* suffix : kReportSuffixes) lines.push_back(poll.base_name + suffix);
  lines.push_back(Cp437Text(poll.title));
  lines.emplace_back();  // no footer
  for (const std::string& choice : poll.choices) lines.push_back(Cp437Text(choice));
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return InFileForm(poll, bytes);
}

void WriteNewPoll(const NewPoll& poll) {
  const std::string title = Cp437Text(poll.title);
  const std::vector<std::string> names = NewPollFileNames(poll.base_name);
  const std::string contents[] = {NewPollConfiguration(poll), InFileForm(poll, PlainBallotScreen(title)),
                                  AnsiBallotScreen(title)};
  std::size_t made = 0;
  try {
    for (; made < names.size(); ++made) CreateFile(names[made], contents[made]);
  } catch (const DoorFailure&) {
    // Half a poll would only puzzle the next --new and --check.
    for (std::size_t i = 0; i < made; ++i) DeleteFile("new file", names[i]);
    throw;
  }
}

int RunNewPoll(const std::vector<std::string>& arguments) {
  const NewPoll poll = NewPollFromArguments(arguments);
  if (const std::string refusal = NewPollRefusal(poll); !refusal.empty()) {
    TellSysop("--new: " + refusal);
    return kFailureExitCode;
  }
  try {
    WriteNewPoll(poll);
  } catch (const DoorFailure& failure) {
    TellSysop(std::string("--new: ") + failure.what());
    return kFailureExitCode;
  }
  const std::vector<std::string> names = NewPollFileNames(poll.base_name);
  std::printf("wrote %s, %s and %s in %s; pollwick --check %s shows what the door will make of them\n",
              names[0].c_str(), names[1].c_str(), names[2].c_str(), CurrentDirectory().c_str(), names[0].c_str());
  return 0;
}

}  // namespace pollwick
