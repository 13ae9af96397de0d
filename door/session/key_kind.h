// What a key is, in the one form the prompts above the kit read: every wait
// takes a key from PollKeys in whichever form its side sent it (a byte, an
// ANSI sequence, the local 0 and scan code), and this sorts it out once.
#pragma once

#include <string_view>

namespace pollwick {

enum class KeyKind {
  kEnter,      // CR, which CR LF and CR NUL have already become
  kBackspace,  // BS, or the DEL most terminals send for the key
  kDigit,      // 0-9
  kUp,         // the cursor key up, from the caller or the local keyboard
  kDown,       // the cursor key down
  kPrintable,  // any other byte that shows as a character in code page 437
  kOther,      // any other sequence, function key or control byte
};

KeyKind ClassifyKey(std::string_view key);

}  // namespace pollwick
