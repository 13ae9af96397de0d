// The configuration file, read one line at a time for the whole run. The kit
// cannot work without its first lines, so running out of them is fatal; the
// voting booth's lines simply read as empty once the file is exhausted.
#include "door/startup/config_file.h"

#include <algorithm>
#include <vector>

#include "platform/base/fatal_error.h"
#include "platform/files/text_file.h"

namespace pollwick {

namespace {

// Lines 1-4 belong to the kit; every run needs at least those.
constexpr int kKitLines = 4;

std::string LineCount(int count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

}  // namespace

bool ConfigFile::Open(const std::string& path) {
  path_ = path;
  lines_read_ = 0;
  lines_.clear();
  open_ = false;
  TextFileReader reader;
  if (!reader.Open(path, "config file")) return false;
  lines_ = SplitTextLines(reader.ReadRemainingBytes());
  // Drops a byte-order mark from line 1 of the lines the run takes.
  form_ = TakeTextFileForm(lines_);
  open_ = true;
  return true;
}

std::string ConfigFile::RequireLine() {
  if (!open_) throw DoorFailure("config file " + path_ + ": not open");
  if (static_cast<std::size_t>(lines_read_) >= lines_.size()) {
    const int wanted = lines_read_ + 1;
    throw DoorFailure("config file " + path_ + ": line " + std::to_string(wanted) + " is missing (the file has " +
                      LineCount(lines_read_) + ", the door needs at least " +
                      std::to_string(std::max(kKitLines, wanted)) + ")");
  }
  return lines_[static_cast<std::size_t>(lines_read_++)];
}

std::string ConfigFile::NextLine() {
  if (!open_ || static_cast<std::size_t>(lines_read_) >= lines_.size()) return {};
  return lines_[static_cast<std::size_t>(lines_read_++)];
}

}  // namespace pollwick
