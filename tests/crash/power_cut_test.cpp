// The power-cut layer on small runs through the door's own file calls: what
// the disk may hold at each instant, so that a crash test built on it can be
// trusted to see a missing flush.
#include "tests/support/power_cut.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "tests/support/disk_history.h"
#include "tests/support/scratch_dir.h"

namespace pollwick::test_support {
namespace {

using Contents = std::set<std::optional<std::string>>;

// What the file may hold after a power cut just before change crash_point
// (nullopt: it is not there).
Contents PossibleContents(const DiskHistory& history, int crash_point, const std::string& name) {
  Contents contents;
  for (const PowerCutState& state : CutPower(history, crash_point).states) {
    const auto found = state.disk.find(name);
    contents.insert(found == state.disk.end() ? std::nullopt : std::optional<std::string>(found->second));
  }
  return contents;
}

DiskHistory Recorded(const ScratchDir& dir, const std::function<void()>& run) {
  DiskRecorder recorder(dir.path());
  run();
  DiskHistory history = recorder.Finish();
  EXPECT_EQ(history.problems, std::vector<std::string>{});
  return history;
}

TEST(PowerCut, AWriteIsHeldUntilItsFileIsFlushedAndMayBeTorn) {
  ScratchDir dir;
  dir.Write("f", "aaaa");
  const DiskHistory history = Recorded(dir, [&] {
    const PlatformFile file("test file", dir.PathOf("f"), PlatformFile::Mode::kReadWrite);
    file.WriteAt(0, "bbbb");  // change 1
    file.Sync();              // 2
    file.WriteAt(0, "cc");    // 3
  });
  ASSERT_EQ(history.changes, 3);
  const struct {
    int crash_point;
    Contents contents;
  } cases[] = {
      {1, {"aaaa"}},
      {2, {"aaaa", "bbbb", "bbaa"}},
      {3, {"bbbb"}},
      {4, {"bbbb", "ccbb", "cbbb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PossibleContents(history, c.crash_point, "f"), c.contents) << c.crash_point;
}

TEST(PowerCut, ANewOrRemovedNameIsHeldUntilItsDirectoryIsFlushed) {
  ScratchDir dir;
  const DiskHistory history = Recorded(dir, [&] {
    const std::string path = dir.PathOf("n");
    {
      const PlatformFile file("test file", path, PlatformFile::Mode::kReadWriteCreating);  // change 1
      file.WriteAt(0, "x1");                                                               // 2
      file.Sync();                                                                         // 3
    }
    SyncDirectoryOf(path);          // 4
    DeleteFile("test file", path);  // 5
  });
  ASSERT_EQ(history.changes, 5);
  const struct {
    int crash_point;
    Contents contents;
  } cases[] = {
      {2, {std::nullopt, ""}},
      {4, {std::nullopt, "x1"}},  // the bytes are flushed, the name is not
      {5, {"x1"}},
      {6, {std::nullopt, "x1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PossibleContents(history, c.crash_point, "n"), c.contents) << c.crash_point;
}

// A report replaced through a temporary: whole, old or new, whatever is lost;
// its temporary may be left, for the next write to remove.
TEST(PowerCut, AnAtomicReplaceLeavesTheOldFileOrTheNewOneWhole) {
  ScratchDir dir;
  dir.Write("report.txt", "old report");
  const DiskHistory history = Recorded(dir, [&] { WriteFileAtomically(dir.PathOf("report.txt"), "new report"); });
  bool temporary_left = false;
  for (int crash_point = 1; crash_point <= history.changes + 1; ++crash_point) {
    for (const PowerCutState& state : CutPower(history, crash_point).states) {
      EXPECT_TRUE(state.disk.at("report.txt") == "old report" || state.disk.at("report.txt") == "new report")
          << crash_point << ": " << state.fates;
      temporary_left = temporary_left || state.disk.size() > 1;
    }
  }
  EXPECT_TRUE(temporary_left);
  EXPECT_EQ(PossibleContents(history, history.changes + 1, "report.txt"), (Contents{"old report", "new report"}));
}

TEST(PowerCut, EveryCombinationOfFewHeldChangesThenASample) {
  const auto create = [](int files) {
    const ScratchDir dir;
    return Recorded(dir, [&] {
      for (int i = 0; i < files; ++i) {
        const PlatformFile file("test file", dir.PathOf(std::to_string(files) + "-" + std::to_string(i)),
                                PlatformFile::Mode::kReadWriteCreating);
        file.WriteAt(0, "ab");
      }
    });
  };
  const DiskHistory four = create(2);  // two names and two writes held
  const PowerCut few = CutPower(four, four.changes + 1);
  EXPECT_EQ(few.held, 4u);
  EXPECT_FALSE(few.sampled);
  EXPECT_EQ(few.tried, 2 * 3 * 2 * 3);
  EXPECT_EQ(few.states.size(), 4u * 4u);  // each file missing, empty, torn or whole

  const DiskHistory six = create(3);
  const PowerCut many = CutPower(six, six.changes + 1, {.every_combination_up_to = 4, .random_samples = 10});
  EXPECT_EQ(many.held, 6u);
  EXPECT_TRUE(many.sampled);
  EXPECT_EQ(many.tried, 7 + 10);
  std::set<std::size_t> sizes;
  for (const PowerCutState& state : many.states) sizes.insert(state.disk.size());
  EXPECT_TRUE(sizes.count(0) == 1 && sizes.count(3) == 1) << "none kept and all kept are among the sample";
  // The same sample on every run.
  EXPECT_EQ(CutPower(six, six.changes + 1, {.random_samples = 10}).states.size(), many.states.size());
}

TEST(PowerCut, ARefusedChangeFailsAndIsNotInTheHistory) {
  ScratchDir dir;
  dir.Write("f", "aaaa");
  DiskRecorder recorder(dir.path());
  recorder.Refuse([](const FileChange& change) { return change.kind == FileChangeKind::kWrite; }, ENOSPC);
  const PlatformFile file("test file", dir.PathOf("f"), PlatformFile::Mode::kReadWrite);
  try {
    file.WriteAt(0, "bbbb");
    ADD_FAILURE() << "the write was not refused";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("No space left on device"), std::string::npos) << failure.what();
  }
  file.Sync();
  const DiskHistory history = recorder.Finish();
  EXPECT_EQ(history.problems, std::vector<std::string>{});
  EXPECT_EQ(history.changes, 2);
  ASSERT_EQ(history.ops.size(), 1u);
  EXPECT_EQ(history.ops[0].kind, DiskOp::Kind::kSyncFile);
  EXPECT_EQ(dir.Read("f"), "aaaa");
}

// A change that bypasses the seam would make every state worked out wrong;
// the recorder finds it when it plays its history through.
TEST(PowerCut, AChangeTheSeamDidNotReportIsFound) {
  ScratchDir dir;
  DiskRecorder recorder(dir.path());
  dir.Write("unreported", "x");
  EXPECT_EQ(recorder.Finish().problems, std::vector<std::string>{"unreported is on disk but not in the history"});
}

}  // namespace
}  // namespace pollwick::test_support
