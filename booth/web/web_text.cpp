// Escaping for the three places configuration text is published in.
#include "booth/web/web_text.h"

#include <cstdint>

#include "door/ansi/local_ansi.h"
#include "platform/base/cp437.h"

namespace pollwick {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string Hex(unsigned char byte) { return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]}; }

bool IsUnreserved(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
         ch == '_' || ch == '~';
}

}  // namespace

std::string WebText(std::string_view cp437) {
  std::string utf8;
  for (const char ch : StripAnsi(cp437)) {
    // A tab spaces text out on a screen as on a page; every other byte is
    // the glyph the PC shows for it.
    if (ch == '\t') {
      utf8 += ch;
    } else {
      utf8 += Cp437ToUtf8(static_cast<std::uint8_t>(ch));
    }
  }
  return utf8;
}

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string JsonQuoted(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20) {
      out += "\\u00" + Hex(byte);
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string PercentEncoded(std::string_view name) {
  std::string out;
  for (const char ch : name) out += IsUnreserved(ch) ? std::string(1, ch) : "%" + Hex(static_cast<unsigned char>(ch));
  return out;
}

}  // namespace pollwick
