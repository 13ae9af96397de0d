// The power-cut tests' shared fixture.
#include "tests/support/power_cut_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pollwick::test_support {

// A missing file and an empty one give the same result here.
std::string BytesOf(const DiskImage& disk, const std::string& name) {
  const auto found = disk.find(name);
  return found == disk.end() ? std::string() : found->second;
}

void BrokenInvariants::Broken(const std::string& invariant, const std::string& where) {
  // The lookup makes a new entry with a count of 0, so only the first break stores its place;
  // later ones just add to the count.
  auto& [times, first] = broken_[invariant];
  if (times++ == 0) first = where;
}

void BrokenInvariants::Report(const std::string& heading) const {
  for (const auto& [invariant, seen] : broken_) {
    ADD_FAILURE() << heading << ": " << invariant << " broken " << seen.first << " times; first: " << seen.second;
  }
}

void KillBeforeChange(DiskRecorder& recorder, int kill_at) {
  recorder.Refuse(
      [kill_at, seen = 0](const FileChange&) mutable {
        // The count lives in the hook and starts at 0 with each call. With kill_at 3, two changes
        // pass and the third throws; >= stops any change tried after that too.
        if (++seen >= kill_at) throw Killed{};
        return false;
      },
      0);
}

// Totals are added to, never reset, so one CutTotals can span several histories.
void ForEveryCut(const DiskHistory& history, int first_point, CutTotals& totals,
                 const std::function<void(const PowerCutState& state, int crash_point)>& check) {
  // With 5 changes and first_point 4, the cuts are 4, 5 and 6, the last after every change.
  for (int crash_point = first_point; crash_point <= history.changes + 1; ++crash_point) {
    const PowerCut cut = CutPower(history, crash_point);
    ++totals.crash_points;
    totals.combinations += cut.tried;
    totals.sampled_points += cut.sampled ? 1 : 0;
    totals.sampled_combinations += cut.sampled ? cut.tried : 0;
    totals.most_held = std::max(totals.most_held, cut.held);
    for (const PowerCutState& state : cut.states) {
      ++totals.states;
      check(state, crash_point);
    }
  }
}

}  // namespace pollwick::test_support
