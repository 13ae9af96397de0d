// The fates of the changes held at a power cut, tried in every combination
// while they are few and sampled when they are many, each combination played
// over the start files into one disk image.
#include "tests/support/power_cut.h"

#include <random>
#include <set>

namespace pollwick::test_support {

namespace {

// A flush after op, before the cut, that puts op on the disk.
bool Flushed(const DiskHistory& history, std::size_t index, int crash_point) {
  // Changes numbered below crash_point were made before the cut, and ops are in change order, so
  // the search can stop at the first op past it. Bytes need a flush of the same file, names a
  // flush of the directory: flushing a new file does not secure its name.
  const DiskOp& op = history.ops[index];
  for (std::size_t later = index + 1; later < history.ops.size(); ++later) {
    const DiskOp& flush = history.ops[later];
    if (flush.change >= crash_point) break;
    if (op.ChangesData() && flush.kind == DiskOp::Kind::kSyncFile && flush.file == op.file) return true;
    if (op.ChangesNames() && flush.kind == DiskOp::Kind::kSyncDirectory) return true;
  }
  return false;
}

// Half of a one-byte write is no bytes, the same as dropping it, so tearing is offered from two
// bytes up.
std::vector<OpFate> FatesOf(const DiskOp& op) {
  if (op.kind == DiskOp::Kind::kWrite && op.bytes.size() >= 2) {
    return {OpFate::kDropped, OpFate::kApplied, OpFate::kTorn};
  }
  return {OpFate::kDropped, OpFate::kApplied};
}

class Explorer {
 public:
  Explorer(const DiskHistory& history, int crash_point) : history_(history) {
    cut_.crash_point = crash_point;
    for (std::size_t i = 0; i < history.ops.size(); ++i) {
      const DiskOp& op = history.ops[i];
      if (op.change >= crash_point) break;
      // With crash point 4 and ops from changes 1, 2, 3 and 5, made_ ends as 3.
      made_ = i + 1;
      if ((op.ChangesData() || op.ChangesNames()) && !Flushed(history, i, crash_point)) held_.push_back(i);
    }
    cut_.held = held_.size();
  }

  std::size_t held() const { return held_.size(); }
  std::vector<OpFate> Options(std::size_t held_index) const { return FatesOf(history_.ops[held_[held_index]]); }

  // Takes one fate for each held op, in the order of held_. The walk with next_held relies on
  // Apply asking for fates in rising index order, once per op.
  void Try(const std::vector<OpFate>& fates) {
    ++cut_.tried;
    std::size_t next_held = 0;
    DiskImage disk = history_.Apply([&](std::size_t index) {
      if (index >= made_) return OpFate::kDropped;
      if (next_held < held_.size() && held_[next_held] == index) return fates[next_held++];
      return OpFate::kApplied;
    });
    // Different fates can leave the same directory; the first to do so gives the state its
    // description, and later ones add only to tried.
    if (seen_.insert(disk).second) cut_.states.push_back({std::move(disk), Describe(fates)});
  }

  // Moves the findings out, so it must be the last call on the explorer.
  PowerCut Result(bool sampled) {
    cut_.sampled = sampled;
    return std::move(cut_);
  }

 private:
  std::string Describe(const std::vector<OpFate>& fates) const {
    std::string text;
    for (std::size_t i = 0; i < fates.size(); ++i) {
      if (fates[i] == OpFate::kApplied) continue;
      if (!text.empty()) text += "; ";
      text += (fates[i] == OpFate::kTorn ? "torn: " : "lost: ") + history_.ops[held_[i]].Describe();
    }
    return text.empty() ? "every change made is on the disk" : text;
  }

  const DiskHistory& history_;
  std::size_t made_ = 0;           // ops before the cut
  std::vector<std::size_t> held_;  // of them, those no flush covers
  std::set<DiskImage> seen_;
  PowerCut cut_;
};

// Counts through the options like an odometer, first digit fastest: a write with three fates and a
// rename with two give 6 combinations. With nothing held, the empty combination is still tried
// once.
void TryEveryCombination(Explorer& explorer) {
  std::vector<std::size_t> pick(explorer.held(), 0);
  for (;;) {
    std::vector<OpFate> fates;
    for (std::size_t i = 0; i < pick.size(); ++i) fates.push_back(explorer.Options(i)[pick[i]]);
    explorer.Try(fates);
    std::size_t digit = 0;
    while (digit < pick.size() && ++pick[digit] == explorer.Options(digit).size()) pick[digit++] = 0;
    if (digit == pick.size()) return;
  }
}

void TrySample(Explorer& explorer, int crash_point, int random_samples) {
  const std::size_t held = explorer.held();
  // First the disks that kept the held changes in order up to some point: with 3 held, four tries,
  // from all lost to all applied.
  for (std::size_t kept = 0; kept <= held; ++kept) {
    std::vector<OpFate> in_order(held, OpFate::kDropped);
    std::fill(in_order.begin(), in_order.begin() + static_cast<std::ptrdiff_t>(kept), OpFate::kApplied);
    explorer.Try(in_order);
  }
  // Seeding with the crash point makes the same cut draw the same samples on each run, so a
  // failure can be repeated.
  std::mt19937 random(static_cast<std::mt19937::result_type>(crash_point));
  for (int sample = 0; sample < random_samples; ++sample) {
    std::vector<OpFate> fates;
    for (std::size_t i = 0; i < held; ++i) {
      const std::vector<OpFate> options = explorer.Options(i);
      fates.push_back(options[random() % options.size()]);
    }
    explorer.Try(fates);
  }
}

}  // namespace

PowerCut CutPower(const DiskHistory& history, int crash_point, const PowerCutLimits& limits) {
  Explorer explorer(history, crash_point);
  // A held count equal to the limit is still tried in full.
  const bool sampled = explorer.held() > limits.every_combination_up_to;
  if (sampled) {
    TrySample(explorer, crash_point, limits.random_samples);
  } else {
    TryEveryCombination(explorer);
  }
  return explorer.Result(sampled);
}

}  // namespace pollwick::test_support
