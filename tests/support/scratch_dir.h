// A fresh temporary directory for one test, removed with everything in it,
// and the few file operations tests do in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pollwick::test_support {

class ScratchDir {
 public:
  enum Mode {
    kApart,             // the working directory stays where it is
    kWorkingDirectory,  // the directory is the working directory until it goes
  };

  explicit ScratchDir(Mode mode = kApart) : dir_("pollwick"), path_(dir_.path()) {
    if (path_.empty()) {
      ADD_FAILURE() << dir_.error();
      return;
    }
    if (mode == kWorkingDirectory) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }

  // The working directory is left before the directory goes.
  ~ScratchDir() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  }

  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return dir_.PathOf(name); }

  void Write(std::string_view name, std::string_view bytes) const {
    if (!WriteBytes(PathOf(name), bytes)) ADD_FAILURE() << "cannot write " << PathOf(name);
  }
  void WriteLines(std::string_view name, const std::vector<std::string>& lines) const { Write(name, CrLfLines(lines)); }
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> Read(std::string_view name) const { return ReadBytes(PathOf(name)); }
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
  TempDir dir_;  // first: made before and removed after everything below
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace pollwick::test_support
