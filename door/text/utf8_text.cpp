// UTF-8 in the sysop's files, told apart from CP437 by its own rules: lead
// and continuation bytes, the shortest form, no surrogates, nothing past
// U+10FFFF. CP437 text with accented letters breaks those rules at once.
#include "door/text/utf8_text.h"

#include <cstddef>

#include "platform/base/cp437.h"

namespace pollwick {

namespace {

// The length of the well-formed character at the front of s, 0 when there is none.
std::size_t CharacterLength(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const int continuations = Utf8ContinuationCount(lead);
  if (continuations < 0 || s.size() <= static_cast<std::size_t>(continuations)) return 0;
  char32_t code = continuations == 0 ? lead : lead & (0x3F >> continuations);
  for (int i = 1; i <= continuations; ++i) {
    const auto byte = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    if (!IsUtf8Continuation(byte)) return 0;
    code = (code << 6) | (byte & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (code < kShortest[continuations] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return static_cast<std::size_t>(continuations) + 1;
}

}  // namespace

TextForm TextFormOf(std::string_view bytes) {
  bool beyond_ascii = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = CharacterLength(bytes.substr(at));
    if (length == 0) return TextForm::kCp437;
    beyond_ascii = beyond_ascii || length > 1;
    at += length;
  }
  return beyond_ascii ? TextForm::kUtf8 : TextForm::kCp437;
}

namespace {

bool HoldsMultiByteCharacter(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (CharacterLength(bytes.substr(at)) > 1) return true;
  }
  return false;
}

}  // namespace

TextFileForm TakeTextFileForm(std::vector<std::string>& lines) {
  TextFileForm found;
  if (!lines.empty() && lines[0].starts_with(kUtf8ByteOrderMark)) {
    lines[0].erase(0, kUtf8ByteOrderMark.size());
    found.byte_order_mark = true;
  }
  std::string whole;
  for (const std::string& line : lines) (whole += line) += '\n';
  found.form = TextFormOf(whole);
  if (found.form == TextForm::kUtf8) return found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (HoldsMultiByteCharacter(lines[i])) {
      found.utf8_line_in_cp437 = static_cast<int>(i + 1);
      break;
    }
  }
  return found;
}

std::string Cp437WithUtf8Note(int line) {
  // Box and block characters of code page 437 side by side may read as UTF-8
  // by chance: the words leave the sysop to judge.
  return "read as code page 437 (not all of it is valid UTF-8), though line " + std::to_string(line) +
         " reads as UTF-8 too; if text there was saved in UTF-8, callers see it as code page 437 letters: save the "
         "file wholly in UTF-8 or wholly in code page 437";
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string text;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = CharacterLength(utf8.substr(at));
    if (length == 1) {
      text += utf8[at];
    } else {
      const auto shown = length > 1 ? Cp437FromUtf8(utf8.substr(at, length)) : std::nullopt;
      text += shown && *shown >= 0x80 ? static_cast<char>(*shown) : '?';
    }
    at += length == 0 ? 1 : length;
  }
  return text;
}

}  // namespace pollwick
