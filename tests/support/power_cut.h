// What the disk may hold after a power cut at a chosen instant of a recorded
// run. A change reaches the disk for sure only when a flush made after it
// covers it: a write or a shortening when its file is flushed, a new, renamed
// or removed name when its directory is. Every other change before the cut is
// held: the disk may have it or not, in any combination, and a held write may
// be torn, only its first half written. A kill cannot show this: the page cache
// keeps every change of a killed process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/disk_history.h"

namespace pollwick::test_support {

struct PowerCutLimits {
  // Up to this many held changes, every combination of their fates is tried.
  std::size_t every_combination_up_to = 4;
  // Beyond it: all kept, none kept, the first n kept (a disk that writes
  // back in order) and this many more drawn at random, from a seed that is
  // the crash point, so every run tries the same.
  int random_samples = 64;
};

struct PowerCutState {
  DiskImage disk;
  std::string fates;  // the held changes that did not reach the disk whole, for messages
};

struct PowerCut {
  int crash_point = 0;                // the cut came just before this change; changes + 1 is after the last
  std::size_t held = 0;               // changes made but not flushed at the cut
  bool sampled = false;               // too many held to try every combination
  int tried = 0;                      // combinations of fates worked out
  std::vector<PowerCutState> states;  // the distinct disks they leave, the first for each
};

PowerCut CutPower(const DiskHistory& history, int crash_point, const PowerCutLimits& limits = {});

}  // namespace pollwick::test_support
