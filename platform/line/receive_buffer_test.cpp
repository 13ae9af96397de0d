/*
 * Drives the receive ring directly, without a descriptor, so arrivals and reads happen in a fixed
 * order. The parameterized test appends in one or more pieces and checks what a full ring keeps;
 * the others check order across the wrap and the one-time device error. Numbered byte patterns
 * make a lost or misplaced byte show up as a mismatch.
 */
#include "platform/line/receive_buffer.h"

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

// The values repeat every 251 bytes, which does not divide 2048, so a byte one whole ring out of
// place differs: 2048 % 251 is 40.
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
    // Seeding with the length so far makes the pieces one sequence: for 2000 then 49, the second
    // starts at 2000 % 251 = 243.
    const std::string bytes = Pattern(length, static_cast<int>(sent.size()));
    buffer.Append(bytes);
    sent += bytes;
  }
  const int kept = std::min(static_cast<int>(sent.size()), kReceiveBufferSize);
  EXPECT_EQ(buffer.Count(), kept);
  // Taking 0 bytes would still throw a remembered error, yet removes nothing, so the next check
  // sees all the kept bytes.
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
  // Leaving 500 bytes keeps the oldest at slot 1000; emptying the ring would reset it to slot 0,
  // and the next 1500 would not wrap.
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
  // The throw comes after the error is cleared but before any byte is removed, so the second read
  // succeeds.
  EXPECT_THAT(TakeFailure(buffer, 2), HasSubstr("device I/O error on /dev/ttyS0"));
  EXPECT_EQ(buffer.Take(2), "ab");
}

}  // namespace
}  // namespace pollwick
