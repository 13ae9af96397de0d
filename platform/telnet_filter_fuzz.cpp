// Fuzz target for the telnet filter. Input: a list of cut points, then the
// bytes received. Checked: the bytes read whole or cut at the points (and
// byte by byte) give the same data bytes and the same replies; with no IAC
// in the input the data bytes are the input less the NUL after each CR;
// every reply is a refusal (IAC DONT or IAC WONT and an option), never about
// binary, echo or suppress-go-ahead, and at most one per IAC received; a
// data byte 255 comes only from an IAC IAC; Outgoing read back through a
// filter gives the data unchanged and no reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/telnet_filter.h"

namespace pollwick {
namespace {

// Stops the run on a broken invariant, naming its line.
void Require(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken at %s:%d\n", __FILE__, line);
  std::abort();
}

constexpr char kIac = static_cast<char>(telnet::kIac);

struct Result {
  std::string data;
  std::string replies;
  bool operator==(const Result&) const = default;
};

Result Filter(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  TelnetFilter filter;
  Result result;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    result.data += filter.Incoming(bytes.substr(from, cut - from));
    result.replies += filter.TakeReplies();
    from = cut;
  }
  result.data += filter.Incoming(bytes.substr(from));
  result.replies += filter.TakeReplies();
  return result;
}

void CheckReplies(const std::string& replies, std::size_t iac_count) {
  Require(replies.size() % 3 == 0);
  Require(replies.size() / 3 <= iac_count);
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    Require(replies[i] == kIac);
    const auto verb = static_cast<std::uint8_t>(replies[i + 1]);
    Require(verb == telnet::kDont || verb == telnet::kWont);
    const auto option = static_cast<std::uint8_t>(replies[i + 2]);
    Require(option != telnet::kBinary && option != telnet::kEcho && option != telnet::kSuppressGoAhead);
  }
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const std::string cut_bytes = input.ConsumeRandomLengthString(16);
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  std::vector<std::size_t> cuts;
  for (const char c : cut_bytes) cuts.push_back(bytes.empty() ? 0 : static_cast<unsigned char>(c) % (bytes.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  const Result whole = Filter(bytes, {});
  Require(Filter(bytes, cuts) == whole);
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < bytes.size(); ++i) every.push_back(i);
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
