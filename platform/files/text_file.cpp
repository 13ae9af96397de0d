// DOS text files as the door reads them. A lone LF also ends a line, so files
// written by Linux editors read the same as those written on DOS.
#include "platform/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/trusted_path.h"

namespace pollwick {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kEndOfFileMark = 26;  // Ctrl-Z

// One byte, or EOF at the end; a read error ends the run like any file error.
int GetByte(std::FILE* file, const std::string& path) {
  const int byte = std::getc(file);
  if (byte == EOF && std::ferror(file)) {
    throw DoorFailure("cannot read " + path + ": " + std::strerror(errno));
  }
  return byte;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
  const auto is_mark = [](char ch) { return ch == kCarriageReturn || ch == kLineFeed || ch == kEndOfFileMark; };
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() && text[at] != kEndOfFileMark) {
    std::size_t end = at;
    while (end < text.size() && !is_mark(text[end])) ++end;
    if (end == text.size()) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, end - at));
    const char mark = text[end];
    if (mark == kEndOfFileMark) break;
    at = end + 1;
    if (mark == kCarriageReturn && at < text.size() && text[at] == kLineFeed) ++at;
  }
  return lines;
}

TextFileReader::TextFileReader(TextFileReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      ended_(std::exchange(other.ended_, false)),
      path_(std::move(other.path_)) {}

TextFileReader& TextFileReader::operator=(TextFileReader&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    ended_ = std::exchange(other.ended_, false);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool TextFileReader::Open(const std::string& dos_name, const std::string& what) {
  Close();
  path_ = ResolvePath(dos_name);
  // Read as the door writes: through the links the trust rule follows, and
  // only from an owner it trusts (a FileSafetyFault otherwise).
  const TrustedTarget target(what, path_, TrustedTarget::Access::kRead);
  if (target.Error() != 0 || !target.Exists()) {
    errno = target.Error() != 0 ? target.Error() : ENOENT;
    return false;
  }
  const int fd = target.Open(O_RDONLY, 0);
  if (fd < 0) return false;
  try {
    target.CheckOwnerOf(fd, FileUse::kRead);
  } catch (...) {
    ::close(fd);
    throw;
  }
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  return true;
}

int TextFileReader::Peek() {
  const int byte = GetByte(file_, path_);
  if (byte != EOF) std::ungetc(byte, file_);
  return byte;
}

bool TextFileReader::AtEnd() {
  if (file_ == nullptr || ended_) return true;
  const int next = Peek();
  if (next == kEndOfFileMark) ended_ = true;
  return next == EOF || ended_;
}

std::string TextFileReader::ReadLine() {
  std::string line;
  if (AtEnd()) return line;
  for (;;) {
    const int byte = GetByte(file_, path_);
    if (byte == EOF) break;
    if (byte == kEndOfFileMark) {
      ended_ = true;
      break;
    }
    if (byte == kCarriageReturn) {
      if (Peek() == kLineFeed) GetByte(file_, path_);
      break;
    }
    if (byte == kLineFeed) break;
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

std::vector<std::string> TextFileReader::ReadRemainingLines() {
  if (file_ == nullptr || ended_) return {};
  return SplitTextLines(ReadRemainingBytes());
}

std::string TextFileReader::ReadRemainingBytes() {
  if (file_ == nullptr) return {};
  std::string rest;
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file_);
    rest.append(block, got);
    if (got < sizeof block) break;
  }
  if (std::ferror(file_)) throw DoorFailure("cannot read " + path_ + ": " + std::strerror(errno));
  return rest;
}

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  ended_ = false;
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& dos_name, const std::string& what) {
  TextFileReader reader;
  if (!reader.Open(dos_name, what)) return std::nullopt;
  return reader.ReadRemainingLines();
}

}  // namespace pollwick
