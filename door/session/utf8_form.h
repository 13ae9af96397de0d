// The caller's bytes for a terminal that takes UTF-8 (the /U switch): the
// door speaks code page 437, so what it sends becomes the UTF-8 form of each
// glyph and what the caller types becomes the CP437 byte of its character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pollwick {

class Utf8Form {
 public:
  // Each byte as its glyph in UTF-8, except the bytes of ANSI sequences and
  // the controls a terminal acts on (bell, backspace, tab, line feed, form
  // feed, carriage return, escape), which go as they are.
  std::string ToCaller(std::string_view cp437);
  // Each UTF-8 character as its CP437 byte; a character code page 437 has no
  // glyph for, one whose byte is a control (the glyphs of 1-31 and 127), or a
  // malformed sequence, is dropped; ASCII bytes pass as they are. A character
  // cut between two reads is completed by the next.
  std::string FromCaller(std::string_view utf8);

 private:
  enum class Output { kText, kEscape, kSequence };

  Output output_ = Output::kText;
  std::string partial_;  // the start of a character still to come
  int missing_ = 0;      // continuation bytes it still needs
};

}  // namespace pollwick
