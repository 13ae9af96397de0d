// The number of lines a DOS text file holds, counted straight from its bytes
// for the fuzz targets to check the readers against: a line ends at CR (with
// an LF right after it) or a lone LF, Ctrl-Z ends the file, and the last line
// may lack its ending.
#pragma once

#include <cstddef>
#include <string_view>

namespace pollwick::fuzz_support {

inline std::size_t DosTextLineCount(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::size_t lines = 0;
  bool open_line = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))) {
      ++lines;
      open_line = false;
    } else if (bytes[i] != '\n') {
      open_line = true;
    }
  }
  return lines + (open_line ? 1 : 0);
}

}  // namespace pollwick::fuzz_support
