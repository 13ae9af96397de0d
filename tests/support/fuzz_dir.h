// A private directory for the fuzz targets that touch files: made once per
// process under TMPDIR, the working directory while the target runs, removed
// with everything in it when the process ends, so a target never writes
// outside it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace pollwick::fuzz_support {

class FuzzDir {
 public:
  static FuzzDir& Get() {
    static FuzzDir dir;
    return dir;
  }
  const std::string& path() const { return dir_.path(); }
  std::string PathOf(const std::string& name) const { return dir_.PathOf(name); }

  // Writes bytes to name inside the directory, replacing what was there.
  void Write(const std::string& name, const std::string& bytes) const {
    if (!test_support::WriteBytes(PathOf(name), bytes)) Abort("cannot write", name);
  }
  // Removes every entry, so each input starts from the same empty directory.
  void Clear() const { dir_.Clear(); }

  FuzzDir(const FuzzDir&) = delete;
  FuzzDir& operator=(const FuzzDir&) = delete;

 private:
  FuzzDir() : dir_("pollwick-fuzz") {
    if (path().empty()) Abort("cannot make a directory:", dir_.error());
    if (::chdir(path().c_str()) != 0) Abort("cannot enter", path());
  }

  [[noreturn]] static void Abort(const char* what, const std::string& name) {
    std::fprintf(stderr, "fuzz directory: %s %s\n", what, name.c_str());
    std::abort();
  }

  test_support::TempDir dir_;
};

}  // namespace pollwick::fuzz_support
