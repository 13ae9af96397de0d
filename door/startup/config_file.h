// The door's configuration file, read whole once at start-up (its lines and
// how its text reads come from the same read) and then taken line by line:
// the kit takes lines 1-4, the voting booth the rest.
#pragma once

#include <string>
#include <vector>

#include "door/text/utf8_text.h"

namespace pollwick {

class ConfigFile {
 public:
  // False when the file cannot be opened.
  bool Open(const std::string& path);
  // The next line; reading past the end is a DoorFailure naming the file and
  // the line that was wanted.
  std::string RequireLine();
  // The next line, or "" at the end (and on every later call).
  std::string NextLine();
  int LinesRead() const { return lines_read_; }
  // How the whole file reads: as UTF-8 when it is valid UTF-8 beyond ASCII.
  TextForm Form() const { return form_.form; }
  // That, with a byte-order mark dropped from line 1 and a UTF-8 character
  // found in a file read as code page 437.
  const TextFileForm& FileForm() const { return form_; }
  // The name it was opened with.
  const std::string& Path() const { return path_; }
  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }

 private:
  bool open_ = false;
  std::vector<std::string> lines_;  // line 1 without a byte-order mark
  std::string path_;
  int lines_read_ = 0;
  TextFileForm form_;
};

}  // namespace pollwick
