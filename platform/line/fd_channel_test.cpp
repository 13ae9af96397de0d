// Reading a descriptor into the receive buffer: never blocking on a
// descriptor shared with the BBS, draining what the kernel holds, and telling
// a line that has gone.
#include "platform/line/fd_channel.h"

#include <poll.h>
#include <unistd.h>

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/fatal_error.h"
#include "platform/line/receive_buffer.h"

namespace pollwick {
namespace {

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
  EXPECT_EQ(FillFromDescriptor(buffer, reader()), FillResult::kOpen);
  EXPECT_EQ(buffer.Count(), 0);
  ASSERT_EQ(write(writer(), "hi", 2), 2);
  EXPECT_EQ(FillFromDescriptor(buffer, reader()), FillResult::kOpen);
  ASSERT_EQ(write(writer(), "!", 1), 1);
  CloseWriter();
  // The last bytes still arrive with the end of file.
  EXPECT_EQ(FillFromDescriptor(buffer, reader()), FillResult::kPeerGone);
  EXPECT_EQ(buffer.Take(10), "hi!");
}

TEST_F(PipeFillTest, DrainsTheKernelAndDropsWhatDoesNotFit) {
  ReceiveBuffer buffer("standard input");
  const std::string sent(5000, 'x');
  ASSERT_EQ(write(writer(), sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  EXPECT_EQ(FillFromDescriptor(buffer, reader()), FillResult::kOpen);
  EXPECT_EQ(buffer.Count(), kReceiveBufferSize);
  // Left in the kernel, the rest would keep waking every poll.
  pollfd rest{reader(), POLLIN, 0};
  EXPECT_EQ(poll(&rest, 1, 0), 0);
  EXPECT_EQ(buffer.Take(kReceiveBufferSize), sent.substr(0, kReceiveBufferSize)) << "an overflow is no error";
}

TEST(ReceiveBufferFill, ClosedDescriptorIsAGoneLine) {
  ReceiveBuffer buffer("x");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(FillFromDescriptor(buffer, ends[0]), FillResult::kPeerGone);
  EXPECT_EQ(FillFromDescriptor(buffer, -1), FillResult::kPeerGone);
}

}  // namespace
}  // namespace pollwick
