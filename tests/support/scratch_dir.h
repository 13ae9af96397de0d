// A fresh temporary directory for one test, removed with everything in it,
// and the few file operations tests do in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

class ScratchDir {
 public:
  enum Mode {
    kApart,             // the working directory stays where it is
    kWorkingDirectory,  // the directory is the working directory until it goes
  };

  explicit ScratchDir(Mode mode = kApart) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pollwick-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    path_ = pattern;
    if (mode == kWorkingDirectory) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }

  // Tests take rights away from files and directories in here; they are given
  // back so that everything can be removed.
  ~ScratchDir() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    if (path_.empty()) return;
    GiveBackRights(path_);
    std::filesystem::remove_all(path_, ignored);
  }

  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << PathOf(name);
  }
  void WriteLines(std::string_view name, const std::vector<std::string>& lines) const {
    Write(name, CrLfLines(lines));
  }
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> Read(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view name) const {
    std::error_code ignored;
    return std::filesystem::exists(PathOf(name), ignored);
  }
  // The names of the directory's entries, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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

  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace pollwick::test_support
