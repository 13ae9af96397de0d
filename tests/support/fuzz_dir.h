// A private directory for the fuzz targets that touch files: made once per
// process under TMPDIR, the working directory while the target runs, removed
// with everything in it when the process ends, so a target never writes
// outside it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace pollwick::fuzz_support {

class FuzzDir {
 public:
  static FuzzDir& Get() {
    static FuzzDir dir;
    return dir;
  }
  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  // Writes bytes to name inside the directory, replacing what was there.
  void Write(const std::string& name, const std::string& bytes) const {
    std::FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    if (file == nullptr) Abort("cannot write", name);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      Abort("cannot write", name);
    }
    std::fclose(file);
  }
  // Removes every entry, so each input starts from the same empty directory.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

  FuzzDir(const FuzzDir&) = delete;
  FuzzDir& operator=(const FuzzDir&) = delete;

 private:
  FuzzDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pollwick-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Abort("mkdtemp failed for", pattern);
    path_ = pattern;
    if (::chdir(path_.c_str()) != 0) Abort("cannot enter", path_);
  }
  ~FuzzDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  [[noreturn]] static void Abort(const char* what, const std::string& name) {
    std::fprintf(stderr, "fuzz directory: %s %s\n", what, name.c_str());
    std::abort();
  }

  std::string path_;
};

}  // namespace pollwick::fuzz_support
