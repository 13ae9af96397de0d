// The line editor: a length limit, a set of allowed characters, four ways of
// ending and five echo styles. Keys are taken one at a time, a cursor-key
// sequence as one key; Backspace may come as byte 8 or as DEL (127).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pollwick {

struct Door;

enum class EndMode : std::int16_t {
  kEnter = 1,          // Enter
  kEnterOrFull = 2,    // Enter, or the text reaches maxLength
  kEnterWhenFull = 3,  // Enter while the text holds exactly maxLength
  kFull = 4,           // the text reaches maxLength; Enter ignored
};

// What is shown for each key taken; the text returned is always as typed.
enum class EchoStyle {
  kAsTyped,
  kUpperCase,
  kLowerCase,
  kNothing,
  kMask,  // the mask byte once per byte of the key, as for a password
};

// An end mode outside the four is taken as kEnter; a max_length below 1 as 1.
std::string InputLine(Door& door, std::string_view prompt, std::int16_t max_length, EndMode end_mode,
                      std::string_view allowed, EchoStyle echo, char mask = '*');

// Case conversion of a to z and the code page 437 pairs ä/Ä, ö/Ö, ü/Ü, é/É,
// ñ/Ñ, å/Å and ç/Ç.
std::string UpperCaseCp437(std::string_view text);
std::string LowerCaseCp437(std::string_view text);

}  // namespace pollwick
