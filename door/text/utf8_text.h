// Text a sysop saved as UTF-8, the default of every Linux editor, where the
// door speaks code page 437: a file is taken as UTF-8 only when it is valid
// UTF-8 and holds a character beyond ASCII, so a CP437 file is never touched.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace pollwick {

// How the text of a file is to be read.
enum class TextForm { kCp437, kUtf8 };

// kUtf8 when the bytes are valid UTF-8 with at least one multi-byte character.
TextForm TextFormOf(std::string_view bytes);
// Each UTF-8 character as its CP437 byte; one that code page 437 cannot show
// as text (no glyph, or the glyph of a control byte, which would act as that
// control) becomes "?". ASCII stays as it is.
std::string Utf8ToCp437(std::string_view utf8);
// The text as the door uses it: turned into CP437 when read as UTF-8, else
// handed on without a copy.
inline std::string TextIn(TextForm form, std::string text) {
  return form == TextForm::kUtf8 ? Utf8ToCp437(text) : std::move(text);
}

}  // namespace pollwick
