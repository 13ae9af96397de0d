// A private directory under TMPDIR (else /tmp), removed with everything in it,
// and the plain file operations done in one. Free of any test framework: the
// tests, the benchmarks and the fuzz targets each build their own directory on
// it and report a failure their own way (a test failure, an exception, an
// abort).
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick::test_support {

// Lines each ended with CR LF, the form of the door's text files.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Writes bytes to path, replacing what was there; false when that fails.
inline bool WriteBytes(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The file's bytes, or nothing when it cannot be read.
inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

class TempDir {
 public:
  // Makes TMPDIR/<prefix>-XXXXXX. When that fails, path() is empty and
  // error() says why.
  explicit TempDir(std::string_view prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    pattern.append("/").append(prefix).append("-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
      error_ = "mkdtemp " + pattern + ": " + std::strerror(errno);
      return;
    }
    path_ = pattern;
  }

  // Users take rights away from files and directories in here; they are
  // given back so that everything can be removed.
  ~TempDir() {
    if (path_.empty()) return;
    GiveBackRights(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  std::string PathOf(std::string_view name) const { return (std::filesystem::path(path_) / name).string(); }

  // Removes every entry, leaving the directory empty.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  static void GiveBackRights(const std::filesystem::path& path) {
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(path, ignored);
    if (ignored || std::filesystem::is_symlink(status)) return;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    if (!std::filesystem::is_directory(status)) return;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) GiveBackRights(entry.path());
  }

  std::string path_;
  std::string error_;
};

}  // namespace pollwick::test_support
