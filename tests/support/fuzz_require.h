// The fuzz targets' check of an invariant: a broken one stops the run, naming
// the target's file and line, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace pollwick::fuzz_support {

inline void Require(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken at %s:%d\n", file, line);
  std::abort();
}

}  // namespace pollwick::fuzz_support
