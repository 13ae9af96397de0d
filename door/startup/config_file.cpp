// The configuration file, read one line at a time for the whole run. The kit
// cannot work without its first lines, so running out of them is fatal; the
// voting booth's lines simply read as empty once the file is exhausted.
#include "door/startup/config_file.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

// Lines 1-4 belong to the kit; every run needs at least those.
constexpr int kKitLines = 4;

std::string LineCount(int count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

}  // namespace

bool ConfigFile::Open(const std::string& path) {
  path_ = path;
  lines_read_ = 0;
  if (!reader_.Open(path, "config file")) return false;
  std::optional<std::vector<std::string>> lines = ReadTextLines(path, "config file");
  form_ = lines ? TakeTextFileForm(*lines) : TextFileForm{};
  return true;
}

std::string ConfigFile::Taken(std::string line) {
  ++lines_read_;
  if (lines_read_ == 1 && form_.byte_order_mark && line.starts_with(kUtf8ByteOrderMark)) {
    line.erase(0, kUtf8ByteOrderMark.size());
  }
  return line;
}

std::string ConfigFile::RequireLine() {
  if (!reader_.IsOpen()) throw DoorFailure("config file " + path_ + ": not open");
  if (reader_.AtEnd()) {
    const int wanted = lines_read_ + 1;
    throw DoorFailure("config file " + path_ + ": line " + std::to_string(wanted) + " is missing (the file has " +
                      LineCount(lines_read_) + ", the door needs at least " +
                      std::to_string(std::max(kKitLines, wanted)) + ")");
  }
  return Taken(reader_.ReadLine());
}

std::string ConfigFile::NextLine() {
  if (reader_.AtEnd()) return {};
  return Taken(reader_.ReadLine());
}

}  // namespace pollwick
