// What the power-cut tests share over the power-cut layer: a file's bytes on
// a disk, the invariants a test saw broken (reported once each, with how
// often and the first place), a run killed at a chosen change, and the walk
// over every disk a cut at each instant of a run may leave.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "tests/support/disk_history.h"
#include "tests/support/power_cut.h"

namespace pollwick::test_support {

// The bytes of the file name on the disk; "" when it is not there.
std::string BytesOf(const DiskImage& disk, const std::string& name);

// Each invariant broken, how often, and the first place that broke it.
class BrokenInvariants {
 public:
  void Broken(const std::string& invariant, const std::string& where);
  void Check(bool held, const std::string& invariant, const std::string& where) {
    if (!held) Broken(invariant, where);
  }
  // One test failure per invariant broken, each under the heading.
  void Report(const std::string& heading) const;

 private:
  std::map<std::string, std::pair<int, std::string>> broken_;
};

// Thrown from the seam: the run ends there, as if killed.
struct Killed {};
// From now on the recorder kills the run (throws Killed) just before its
// change kill_at, counted from now: neither that change nor any later one is
// made, and the page cache keeps what was made.
void KillBeforeChange(DiskRecorder& recorder, int kill_at);

// How much a walk over the cuts tried, for the test's summary.
struct CutTotals {
  int crash_points = 0;
  int states = 0;
  int combinations = 0;
  int sampled_points = 0;
  int sampled_combinations = 0;
  std::size_t most_held = 0;
};

// Every disk a power cut just before each change from first_point, and after
// the run's last change, may leave: check gets each with the cut's point.
void ForEveryCut(const DiskHistory& history, int first_point, CutTotals& totals,
                 const std::function<void(const PowerCutState& state, int crash_point)>& check);

}  // namespace pollwick::test_support
