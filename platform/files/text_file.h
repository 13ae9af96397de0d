// Reading DOS text files: a line ends at CR (an LF right after it is skipped) or
// at a lone LF, a Ctrl-Z byte ends the file, the last line may lack its ending.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

class TextFileReader {
 public:
  TextFileReader() = default;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  // A reader moved from is closed.
  TextFileReader(TextFileReader&& other) noexcept;
  TextFileReader& operator=(TextFileReader&& other) noexcept;

  // Opens the file (through the case-blind resolver) under the trust rule
  // (trusted_path.h) and takes in the whole of it at once, the sysop's text
  // files being small: false when it cannot be opened, a FileSafetyFault
  // naming it as what ("drop file") when a link on the way or its owner is
  // refused, a DoorFailure when it cannot be read.
  bool Open(const std::string& dos_name, const std::string& what = "file");
  bool IsOpen() const { return open_; }
  bool AtEnd();
  // The next line without its ending; "" at the end.
  std::string ReadLine();
  // Every line from here to the end.
  std::vector<std::string> ReadRemainingLines();
  // Every byte from here to the end as it is in the file.
  std::string ReadRemainingBytes();
  void Close();

 private:
  int Peek() const;
  bool open_ = false;
  std::string bytes_;
  std::size_t at_ = 0;
  bool ended_ = false;  // Ctrl-Z seen
  std::string path_;    // host path, for error reports
};

// The lines of text by the reader's rules (CR, CR LF or LF ends a line,
// Ctrl-Z ends the text, the last line may lack its ending).
std::vector<std::string> SplitTextLines(std::string_view text);

// Every line of a text file; nullopt when it cannot be opened.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& dos_name, const std::string& what = "file");

}  // namespace pollwick
