// Telnet option negotiation as the door needs it. The door keeps no option of
// its own: every request for one is refused once, at most twice per option in
// a call, and a refusal or a withdrawal is never answered, so two sides cannot
// talk each other into a loop and a flood of requests gets no flood back. Binary transmission, echo and
// suppress-go-ahead were settled by the BBS before the door started and are left as they are: answering a repeated
// request for them could switch off what the BBS switched on.
#include "platform/line/telnet_filter.h"

#include <algorithm>

#include "platform/base/ansi_bytes.h"

namespace pollwick {

namespace {

using control::kCr;
using control::kNul;

bool LeftAsTheBbsSetIt(std::uint8_t option) {
  return option == telnet::kBinary || option == telnet::kEcho || option == telnet::kSuppressGoAhead;
}

bool IsNegotiation(std::uint8_t byte) {
  return byte == telnet::kWill || byte == telnet::kWont || byte == telnet::kDo || byte == telnet::kDont;
}

}  // namespace

std::string TelnetFilter::Incoming(std::string_view received) {
  std::string data;
  data.reserve(received.size());
  for (const char ch : received) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::kAfterCr:
        state_ = State::kData;
        if (ch == kNul) break;
        [[fallthrough]];
      case State::kData:
        if (byte == telnet::kIac) {
          state_ = State::kCommand;
        } else {
          data += ch;
          if (ch == kCr) state_ = State::kAfterCr;
        }
        break;
      case State::kCommand:
        Command(byte, data);
        break;
      case State::kOption:
        Negotiate(verb_, byte);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == telnet::kIac) {
          state_ = State::kSubCommand;
        } else {
          SubnegotiationByte();
        }
        break;
      case State::kSubCommand:
        if (byte == telnet::kSe) {
          state_ = State::kData;
        } else if (byte == telnet::kIac) {
          state_ = State::kSub;  // a 255 inside the subnegotiation's data
          SubnegotiationByte();
        } else {
          Command(byte, data);  // an unterminated subnegotiation ends at the next command
        }
        break;
    }
  }
  return data;
}

void TelnetFilter::Command(std::uint8_t byte, std::string& data) {
  if (byte == telnet::kIac) {  // IAC IAC: one data byte 255
    data += static_cast<char>(byte);
    state_ = State::kData;
  } else if (IsNegotiation(byte)) {
    verb_ = byte;
    state_ = State::kOption;
  } else if (byte == telnet::kSb) {
    state_ = State::kSub;
    sub_bytes_ = 0;
  } else if (byte == telnet::kAreYouThere) {
    // The answer is a bell: heard on the caller's side, a data byte to the client.
    replies_ += control::kBell;
    state_ = State::kData;
  } else {
    state_ = State::kData;  // NOP, data mark, break, go ahead and the like: nothing to do
  }
}

void TelnetFilter::SubnegotiationByte() {
  if (++sub_bytes_ >= kMostSubnegotiationBytes) state_ = State::kData;  // what follows is the caller's again
}

void TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option) {
  if (LeftAsTheBbsSetIt(option)) return;
  std::uint8_t refusal = 0;
  if (verb == telnet::kWill) refusal = telnet::kDont;  // the other side offers: not wanted
  if (verb == telnet::kDo) refusal = telnet::kWont;    // the other side asks: not kept
  if (refusal == 0) return;                            // WONT and DONT agree with how things are
  if (refusals_[option] >= kRefusalsPerOption) return;
  ++refusals_[option];
  replies_ += static_cast<char>(telnet::kIac);
  replies_ += static_cast<char>(refusal);
  replies_ += static_cast<char>(option);
}

std::string TelnetFilter::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

std::string TelnetFilter::Outgoing(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (const char ch : data) {
    out += ch;
    if (static_cast<std::uint8_t>(ch) == telnet::kIac) out += ch;
  }
  return out;
}

std::size_t TelnetFilter::CommandEnd(std::string_view out, std::size_t cut) {
  std::size_t at = 0;
  while (at < cut && at < out.size()) {
    std::size_t length = 1;
    if (static_cast<std::uint8_t>(out[at]) == telnet::kIac) {
      const bool negotiation = at + 1 < out.size() && IsNegotiation(static_cast<std::uint8_t>(out[at + 1]));
      length = negotiation ? 3 : 2;
    }
    at += length;
  }
  return std::min(std::max(at, cut), out.size());
}

}  // namespace pollwick
