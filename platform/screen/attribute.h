// The PC text attribute, defined once for every layer: foreground 0-15 in the
// low nibble, background 0-7 above it, blink in the top bit; and the PC colour
// order (blue is 1, red is 4) against the ANSI order (red is 1, blue is 4).
#pragma once

#include <array>
#include <cstdint>

namespace pollwick {

inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kBackgroundBits = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;

enum class Blink { kOff, kOn };

// Out-of-range parts are cut to their bits.
constexpr std::uint8_t MakeAttribute(int foreground, int background, bool blink) {
  return static_cast<std::uint8_t>((foreground & kForegroundBits) | ((background & 0x07) << 4) |
                                   (blink ? kBlinkBit : 0));
}
constexpr int AttributeForeground(std::uint8_t attribute) { return attribute & kForegroundBits; }
constexpr int AttributeBackground(std::uint8_t attribute) { return (attribute & kBackgroundBits) >> 4; }
constexpr bool AttributeBlinks(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// The order swaps blue and red, cyan and brown, so it is its own inverse;
// both directions are named for the reader.
inline constexpr std::array<int, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

// PC colour 0-7 as ANSI colour 0-7, and back.
constexpr int AnsiColorOfPc(int pc_color) { return kPcToAnsiColor[static_cast<std::size_t>(pc_color & 0x07)]; }
constexpr int PcColorOfAnsi(int ansi_color) { return kPcToAnsiColor[static_cast<std::size_t>(ansi_color & 0x07)]; }

}  // namespace pollwick
