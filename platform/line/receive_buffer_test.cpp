#include "platform/line/receive_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/fatal_error.h"

namespace pollwick {
namespace {

using ::testing::HasSubstr;

std::string Pattern(int length, int seed = 0) {
  std::string bytes;
  for (int i = 0; i < length; ++i) bytes += static_cast<char>((i + seed) % 251);
  return bytes;
}

// The failure a Take reports, or "" when it returned bytes.
std::string TakeFailure(ReceiveBuffer& buffer, int n) {
  try {
    buffer.Take(n);
  } catch (const DoorFailure& failure) {
    return failure.what();
  }
  return "";
}

struct ArrivalCase {
  const char* name;
  std::vector<int> arrivals;  // bytes appended between two reads
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.name; }

class ReceiveBufferArrivalTest : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(ReceiveBufferArrivalTest, KeepsTheFirst2048AndDropsTheRestWithoutAnError) {
  const ArrivalCase& c = GetParam();
  ReceiveBuffer buffer("/dev/ttyS1");
  std::string sent;
  for (int length : c.arrivals) {
    const std::string bytes = Pattern(length, static_cast<int>(sent.size()));
    buffer.Append(bytes);
    sent += bytes;
  }
  const int kept = std::min(static_cast<int>(sent.size()), kReceiveBufferSize);
  EXPECT_EQ(buffer.Count(), kept);
  EXPECT_EQ(TakeFailure(buffer, 0), "") << "an overflow is no error";
  EXPECT_EQ(buffer.Take(kept), sent.substr(0, static_cast<std::size_t>(kept)));
  EXPECT_EQ(buffer.Count(), 0);
  // Room again: the next bytes are kept.
  buffer.Append("next");
  EXPECT_EQ(buffer.Take(4), "next");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveBufferArrivalTest,
                         ::testing::Values(ArrivalCase{"Nothing", {}}, ArrivalCase{"Exactly2048", {2048}},
                                           ArrivalCase{"One2049th", {2049}}, ArrivalCase{"SplitTo2048", {1000, 1048}},
                                           ArrivalCase{"SplitPast2048", {2000, 49}}, ArrivalCase{"FarPast", {5000}}),
                         [](const ::testing::TestParamInfo<ArrivalCase>& row) { return std::string(row.param.name); });

TEST(ReceiveBuffer, KeepsOrderAcrossTheRingsEnd) {
  ReceiveBuffer buffer("COM");
  buffer.Append(Pattern(1500));
  EXPECT_EQ(buffer.Take(1000), Pattern(1500).substr(0, 1000));
  buffer.Append(Pattern(1500, 7));  // 2000 waiting, the newest wrapped to the ring's start
  EXPECT_EQ(buffer.Take(300), Pattern(1500).substr(1000, 300));
  EXPECT_EQ(buffer.Take(5000), Pattern(1500).substr(1300) + Pattern(1500, 7));
  EXPECT_EQ(buffer.Take(1), "");
  EXPECT_EQ(buffer.Take(-1), "");
}

TEST(ReceiveBuffer, DeviceErrorIsReportedOnceAndKeepsTheBytes) {
  ReceiveBuffer buffer("/dev/ttyS0");
  buffer.Append("ab");
  buffer.NoteDeviceError();
  EXPECT_THAT(TakeFailure(buffer, 2), HasSubstr("device I/O error on /dev/ttyS0"));
  EXPECT_EQ(buffer.Take(2), "ab");
}

class PipeFillTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(ends_), 0); }
  void TearDown() override {
    for (int fd : ends_) {
      if (fd >= 0) close(fd);
    }
  }
  void CloseWriter() {
    close(ends_[1]);
    ends_[1] = -1;
  }
  int reader() const { return ends_[0]; }
  int writer() const { return ends_[1]; }
  int ends_[2] = {-1, -1};
};

TEST_F(PipeFillTest, NeverBlocksOnABlockingDescriptorAndSeesTheEnd) {
  ReceiveBuffer buffer("standard input");
  // Nothing there: a blocking read would hang the test here.
  EXPECT_EQ(buffer.FillFrom(reader()), ReceiveBuffer::FillResult::kOpen);
  EXPECT_EQ(buffer.Count(), 0);
  ASSERT_EQ(write(writer(), "hi", 2), 2);
  EXPECT_EQ(buffer.FillFrom(reader()), ReceiveBuffer::FillResult::kOpen);
  ASSERT_EQ(write(writer(), "!", 1), 1);
  CloseWriter();
  // The last bytes still arrive with the end of file.
  EXPECT_EQ(buffer.FillFrom(reader()), ReceiveBuffer::FillResult::kPeerGone);
  EXPECT_EQ(buffer.Take(10), "hi!");
}

TEST_F(PipeFillTest, DrainsTheKernelAndDropsWhatDoesNotFit) {
  ReceiveBuffer buffer("standard input");
  const std::string sent = Pattern(5000);
  ASSERT_EQ(write(writer(), sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(buffer.FillFrom(reader()), ReceiveBuffer::FillResult::kOpen);
  EXPECT_EQ(buffer.Count(), kReceiveBufferSize);
  // Left in the kernel, the rest would keep waking every poll.
  pollfd rest{reader(), POLLIN, 0};
  EXPECT_EQ(poll(&rest, 1, 0), 0);
  EXPECT_EQ(buffer.Take(kReceiveBufferSize), sent.substr(0, kReceiveBufferSize));
}

TEST(ReceiveBufferFill, ClosedDescriptorIsAGoneLine) {
  ReceiveBuffer buffer("x");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(buffer.FillFrom(ends[0]), ReceiveBuffer::FillResult::kPeerGone);
  EXPECT_EQ(buffer.FillFrom(-1), ReceiveBuffer::FillResult::kPeerGone);
}

}  // namespace
}  // namespace pollwick
