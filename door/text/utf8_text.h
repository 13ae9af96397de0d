// Text a sysop saved as UTF-8, the default of every Linux editor, where the
// door speaks code page 437: a file is taken as UTF-8 only when it is valid
// UTF-8 and holds a character beyond ASCII, so a CP437 file is never touched.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pollwick {

// How the text of a file is to be read.
enum class TextForm { kCp437, kUtf8 };

// kUtf8 when the bytes are valid UTF-8 with at least one multi-byte character.
TextForm TextFormOf(std::string_view bytes);
// The mark some editors put at the start of a UTF-8 file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How a sysop's text file reads, line by line as the door reads it.
struct TextFileForm {
  TextForm form = TextForm::kCp437;
  bool byte_order_mark = false;  // dropped from the first line
  // Read as CP437 (the file is not valid UTF-8) though this line, numbered
  // from 1, holds a well-formed multi-byte UTF-8 character: a file saved
  // partly in UTF-8, or such a character pasted in; 0 when no line does.
  int utf8_line_in_cp437 = 0;
};
// Drops a byte-order mark from the first line and tells how the lines read
// taken whole.
TextFileForm TakeTextFileForm(std::vector<std::string>& lines);
// The sysop's words for utf8_line_in_cp437, after the file's name.
std::string Cp437WithUtf8Note(int line);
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
