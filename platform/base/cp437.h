// Code page 437, the PC's character set, as the sysop's terminal shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pollwick {

// Code page 437 byte as UTF-8.
std::string_view Cp437ToUtf8(std::uint8_t byte);

// The continuation bytes a UTF-8 lead byte announces: 0 for ASCII, -1 for a
// byte that cannot start a character.
int Utf8ContinuationCount(unsigned char lead);
inline bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The CP437 byte that shows one whole UTF-8 character beyond ASCII: the
// control pictures, the letters, the drawing, and U+00A0 as byte 255 (the PC's
// no-break space). Nothing for a character code page 437 has no glyph for, for
// ASCII (bytes 0 and 255 show as its blank), or for a malformed or overlong
// sequence.
std::optional<std::uint8_t> Cp437FromUtf8(std::string_view character);

}  // namespace pollwick
