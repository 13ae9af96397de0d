// DOS text files as the door reads them. A lone LF also ends a line, so files
// written by Linux editors read the same as those written on DOS.
#include "platform/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// The whole of the open file fd, whose length the open found; a read error
// ends the run like any file error.
std::string ReadWhole(int fd, std::int64_t length, const std::string& path) {
  std::string bytes;
  // One byte more than the length: a read that comes up short is the end.
  bytes.resize(static_cast<std::size_t>(length) + 1);
  std::size_t done = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DoorFailure("cannot read " + path + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
    if (done < bytes.size()) break;
    bytes.resize(bytes.size() * 2);  // grown since the open
  }
  bytes.resize(done);
  return bytes;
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
    : open_(std::exchange(other.open_, false)),
      bytes_(std::move(other.bytes_)),
      at_(std::exchange(other.at_, 0)),
      ended_(std::exchange(other.ended_, false)),
      path_(std::move(other.path_)) {}

TextFileReader& TextFileReader::operator=(TextFileReader&& other) noexcept {
  if (this != &other) {
    open_ = std::exchange(other.open_, false);
    bytes_ = std::move(other.bytes_);
    at_ = std::exchange(other.at_, 0);
    ended_ = std::exchange(other.ended_, false);
    path_ = std::move(other.path_);
    other.bytes_.clear();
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
    bytes_ = ReadWhole(fd, target.Size(), path_);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  open_ = true;
  return true;
}

int TextFileReader::Peek() const { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_]) : -1; }

bool TextFileReader::AtEnd() {
  if (!open_ || ended_) return true;
  const int next = Peek();
  if (next == kEndOfFileMark) ended_ = true;
  return next < 0 || ended_;
}

std::string TextFileReader::ReadLine() {
  std::string line;
  if (AtEnd()) return line;
  while (at_ < bytes_.size()) {
    const int byte = static_cast<unsigned char>(bytes_[at_++]);
    if (byte == kEndOfFileMark) {
      ended_ = true;
      break;
    }
    if (byte == kCarriageReturn) {
      if (Peek() == kLineFeed) ++at_;
      break;
    }
    if (byte == kLineFeed) break;
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

std::vector<std::string> TextFileReader::ReadRemainingLines() {
  if (!open_ || ended_) return {};
  return SplitTextLines(ReadRemainingBytes());
}

std::string TextFileReader::ReadRemainingBytes() {
  if (!open_) return {};
  std::string rest = bytes_.substr(at_);
  at_ = bytes_.size();
  return rest;
}

void TextFileReader::Close() {
  open_ = false;
  bytes_.clear();
  at_ = 0;
  ended_ = false;
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& dos_name, const std::string& what) {
  TextFileReader reader;
  if (!reader.Open(dos_name, what)) return std::nullopt;
  return reader.ReadRemainingLines();
}

}  // namespace pollwick
