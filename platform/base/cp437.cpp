// The PC character set (code page 437) as Unicode, so the host terminal shows
// the glyphs a PC screen shows: the control range as its pictures (1 a smiling
// face, 27 a left arrow), box drawing, blocks and the accented letters.
#include "platform/base/cp437.h"

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

namespace pollwick {
namespace {

// Byte 0 and 255 (a blank and a no-break space on the PC) both show as a plain
// blank, so no terminal is given an invisible character of unusual width.
constexpr std::array<char32_t, 256> kCp437 = {
    // 0x00
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    // 0x10
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    // 0x30
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    // 0x40
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    // 0x50
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    // 0x60
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    // 0x70
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    // 0x90
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    // 0xA0
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // 0xB0
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    // 0xC0
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    // 0xD0
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 0xE0
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    // 0xF0
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U' ',
};

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

constexpr Utf8Glyph Encode(char32_t c) {
  Utf8Glyph g;
  auto put = [&g](std::uint32_t byte) { g.bytes[g.length++] = static_cast<char>(byte); };
  const auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else {
    // Every glyph of the table lies in the Basic Multilingual Plane.
    put(0xE0 | (u >> 12));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> BuildTable() {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = Encode(kCp437[i]);
  return table;
}

constexpr std::array<Utf8Glyph, 256> kUtf8 = BuildTable();

constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr std::uint8_t kPcNoBreakSpace = 255;

bool IsPrintableAscii(std::size_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// Each character beyond ASCII with the byte that shows it.
const std::map<char32_t, std::uint8_t>& Cp437Bytes() {
  static const std::map<char32_t, std::uint8_t> bytes = [] {
    std::map<char32_t, std::uint8_t> table{{kNoBreakSpace, kPcNoBreakSpace}};
    for (std::size_t value = 1; value < kPcNoBreakSpace; ++value) {
      if (!IsPrintableAscii(value)) table.emplace(kCp437[value], static_cast<std::uint8_t>(value));
    }
    return table;
  }();
  return bytes;
}

// The smallest character a sequence of this many bytes may carry; a longer
// spelling of a smaller one is malformed.
char32_t ShortestFrom(std::size_t length) { return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000; }

}  // namespace

std::string_view Cp437ToUtf8(std::uint8_t byte) {
  const Utf8Glyph& g = kUtf8[byte];
  return {g.bytes.data(), g.length};
}

int Utf8ContinuationCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

std::optional<std::uint8_t> Cp437FromUtf8(std::string_view character) {
  if (character.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(character[0]);
  const int continuations = Utf8ContinuationCount(lead);
  if (continuations <= 0 || character.size() != static_cast<std::size_t>(continuations) + 1) return std::nullopt;
  char32_t code = lead & (0x3Fu >> continuations);
  for (const char ch : character.substr(1)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!IsUtf8Continuation(byte)) return std::nullopt;
    code = (code << 6) | (byte & 0x3Fu);
  }
  if (code < ShortestFrom(character.size())) return std::nullopt;
  const auto found = Cp437Bytes().find(code);
  if (found == Cp437Bytes().end()) return std::nullopt;
  return found->second;
}

}  // namespace pollwick
