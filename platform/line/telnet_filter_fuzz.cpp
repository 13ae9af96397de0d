// Fuzz target for the telnet filter. Input: a list of cut points, then the
// bytes received. Checked: the bytes read whole or cut at the points (and
// byte by byte) give the same data bytes and the same replies; with no IAC
// in the input the data bytes are the input less the NUL after each CR;
// every reply is a bell (for Are You There) or a refusal (IAC DONT or IAC
// WONT and an option), never about binary, echo or suppress-go-ahead, at most
// one per IAC received and at most two refusals per option; a
// data byte 255 comes only from an IAC IAC; Outgoing read back through a
// filter gives the data unchanged and no reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/telnet_filter.h"
#include "tests/support/byte_cuts.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

constexpr char kIac = static_cast<char>(telnet::kIac);

struct Result {
  std::string data;
  std::string replies;
  bool operator==(const Result&) const = default;
};

Result Filter(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  TelnetFilter filter;
  Result result;
  fuzz_support::InPieces(bytes, cuts, [&](std::string_view piece) {
    result.data += filter.Incoming(piece);
    result.replies += filter.TakeReplies();
  });
  return result;
}

void CheckReplies(const std::string& replies, std::size_t iac_count) {
  std::array<int, 256> per_option{};
  std::size_t answers = 0;
  for (std::size_t i = 0; i < replies.size(); ++answers) {
    if (replies[i] == '\a') {  // Are You There
      ++i;
      continue;
    }
    Require(replies[i] == kIac && i + 2 < replies.size());
    i += 3;
    const auto verb = static_cast<std::uint8_t>(replies[i - 2]);
    Require(verb == telnet::kDont || verb == telnet::kWont);
    const auto option = static_cast<std::uint8_t>(replies[i - 1]);
    Require(option != telnet::kBinary && option != telnet::kEcho && option != telnet::kSuppressGoAhead);
    Require(++per_option[option] <= TelnetFilter::kRefusalsPerOption);
  }
  Require(answers <= iac_count);
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const std::string cut_bytes = input.ConsumeRandomLengthString(16);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const std::vector<std::size_t> cuts = fuzz_support::CutsFrom(cut_bytes, bytes.size());
  const Result whole = Filter(bytes, {});
  Require(Filter(bytes, cuts) == whole);
  const std::vector<std::size_t> every = fuzz_support::EveryCut(bytes.size());
  Require(Filter(bytes, every) == whole);

  const auto iacs = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), kIac));
  CheckReplies(whole.replies, iacs);
  Require(whole.data.size() <= bytes.size());
  // Each data 255 was sent as IAC IAC: two IACs in the input.
  Require(2 * static_cast<std::size_t>(std::count(whole.data.begin(), whole.data.end(), kIac)) <= iacs);
  if (iacs == 0) {
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!(bytes[i] == '\0' && i > 0 && bytes[i - 1] == '\r')) expected += bytes[i];
    }
    Require(whole.data == expected);
    Require(whole.replies.empty());
  }

  // What the door sends, read by a telnet peer: the same bytes, no command.
  // (A CR NUL in the data comes back as CR, as the protocol has it.)
  const std::string sent = TelnetFilter::Outgoing(bytes);
  TelnetFilter peer;
  const std::string back = peer.Incoming(sent);
  Require(peer.TakeReplies().empty());
  std::string expected_back;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\0' && i > 0 && bytes[i - 1] == '\r')) expected_back += bytes[i];
  }
  Require(back == expected_back);
  return 0;
}
