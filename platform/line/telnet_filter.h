// The telnet layer of a caller on a socket the BBS hands over: commands are
// taken out of the incoming stream and answered (Are You There with a bell),
// data bytes pass on, and an outgoing 255 is doubled. Pure: bytes in, bytes out, state kept between reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pollwick {

namespace telnet {
inline constexpr std::uint8_t kIac = 255;  // interpret as command
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;  // subnegotiation begins
inline constexpr std::uint8_t kSe = 240;  // subnegotiation ends
inline constexpr std::uint8_t kAreYouThere = 246;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // The caller's data bytes among what arrived; a command cut between two
  // reads is completed by the next one. Answers wait in TakeReplies.
  std::string Incoming(std::string_view received);
  // Negotiation answers and bells owed to the other side, oldest first;
  // taking them empties the queue.
  std::string TakeReplies();
  // The bytes as they must go out: every 255 doubled.
  static std::string Outgoing(std::string_view data);
  // In a stream the door sent (answers and doubled data), the end of the
  // command that a cut after `cut` bytes falls into; `cut` itself when the cut
  // lies between commands or data bytes.
  static std::size_t CommandEnd(std::string_view out, std::size_t cut);

  // A caller's client may ask for an option again after each refusal; more
  // answers than this per option would only feed a flood.
  static constexpr int kRefusalsPerOption = 2;
  // A subnegotiation the door has no use for ends after this many bytes of
  // data even without its IAC SE: a client that never sends one must not
  // swallow every key the caller types after it.
  static constexpr std::size_t kMostSubnegotiationBytes = 512;

 private:
  enum class State {
    kData,
    kAfterCr,     // CR NUL is a CR; a NUL right after a CR is dropped
    kCommand,     // after IAC
    kOption,      // after IAC WILL, WONT, DO or DONT: the option byte follows
    kSub,         // inside IAC SB ... IAC SE
    kSubCommand,  // IAC inside a subnegotiation
  };

  void Command(std::uint8_t byte, std::string& data);
  void Negotiate(std::uint8_t verb, std::uint8_t option);

  void SubnegotiationByte();

  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  std::size_t sub_bytes_ = 0;  // data bytes of the subnegotiation so far
  std::string replies_;
  std::array<std::uint8_t, 256> refusals_{};
};

}  // namespace pollwick
