// Fuzz target for the UTF-8 form of the caller's line. Input: a list of cut
// points, then bytes used both as UTF-8 from the caller and as CP437 text for
// the caller. Checked: every CP437 byte sent as text comes back as itself
// (0 and 255, sent as a blank, as a blank);
// decoding any input, whole or cut at the points (and byte by byte), gives
// the same bytes; every byte it gives is an ASCII byte of the input or the
// byte of a glyph whose whole UTF-8 form was in the input; what ToCaller
// makes is valid UTF-8, and cut anywhere it is made the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/utf8_form.h"
#include "platform/base/cp437.h"
#include "tests/support/byte_cuts.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

template <typename Convert>
std::string InPieces(std::string_view bytes, const std::vector<std::size_t>& cuts, Convert convert) {
  std::string out;
  fuzz_support::InPieces(bytes, cuts, [&](std::string_view piece) { out += convert(piece); });
  return out;
}

// Well-formed UTF-8: shortest forms, no surrogates, at most U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > s.size()) return false;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t shortest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The bytes FromCaller may give for this input: its ASCII bytes, and the byte
// of every glyph from 128 up whose UTF-8 form the input holds (255 also for
// U+00A0); never a control byte that the input did not hold as ASCII.
std::string PossibleBytes(const std::string& utf8) {
  std::string possible;
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) < 0x80) possible += c;
  }
  for (int value = 0x80; value <= 0xFF; ++value) {
    const std::string_view glyph = Cp437ToUtf8(static_cast<std::uint8_t>(value));
    if (utf8.find(glyph) != std::string::npos) possible += static_cast<char>(value);
  }
  if (utf8.find("\xC2\xA0") != std::string::npos) possible += '\xff';
  return possible;
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const std::string cut_bytes = input.ConsumeRandomLengthString(16);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::vector<std::size_t> cuts = fuzz_support::CutsFrom(cut_bytes, bytes.size());
  const std::vector<std::size_t> every = fuzz_support::EveryCut(bytes.size());

  // From the caller: the same however it is cut; no byte from nowhere.
  Utf8Form whole_form;
  const std::string decoded = whole_form.FromCaller(bytes);
  Utf8Form cut_form;
  Require(InPieces(bytes, cuts, [&](std::string_view s) { return cut_form.FromCaller(s); }) == decoded);
  Utf8Form byte_form;
  Require(InPieces(bytes, every, [&](std::string_view s) { return byte_form.FromCaller(s); }) == decoded);
  const std::string possible = PossibleBytes(bytes);
  Require(decoded.find_first_not_of(possible) == std::string::npos);
  Require(decoded.size() <= bytes.size());

  // To the caller: valid UTF-8, the same however it is cut.
  Utf8Form to_whole;
  const std::string encoded = to_whole.ToCaller(bytes);
  Require(IsValidUtf8(encoded));
  Utf8Form to_cut;
  Require(InPieces(bytes, cuts, [&](std::string_view s) { return to_cut.ToCaller(s); }) == encoded);

  // Round trip of every CP437 byte sent as text (each on its own, after a
  // blank so that no sequence is open): it comes back as itself; 0 and 255,
  // sent as a plain blank, come back as one; a control byte sent as its
  // glyph comes back as nothing.
  for (const char c : bytes) {
    Utf8Form out;
    Utf8Form in;
    const std::string sent = out.ToCaller(std::string(" ") + c);
    const auto value = static_cast<unsigned char>(c);
    const bool blank = c == '\0' || c == '\xff';
    const bool control_glyph = (value < 0x20 || value == 0x7F) && sent.size() > 2;
    const std::string back = control_glyph ? std::string(" ") : std::string(" ") + (blank ? ' ' : c);
    Require(in.FromCaller(sent) == back);
  }
  return 0;
}
