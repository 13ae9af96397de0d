// Control bytes out of texts from outside: replaced for the caller's texts,
// spelt out for the sysop's lines.
#include "platform/base/control_bytes.h"

namespace pollwick {

namespace {

constexpr unsigned char kFirstC1 = 128;
constexpr unsigned char kLastC1 = 159;

bool QuotedForTheSysop(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return IsControlByte(ch) || (byte >= kFirstC1 && byte <= kLastC1);
}

}  // namespace

std::string WithoutControlBytes(std::string_view text) {
  std::string clean(text);
  for (char& ch : clean) {
    if (IsControlByte(ch)) ch = '?';
  }
  return clean;
}

std::string QuotedForSysop(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted;
  quoted.reserve(text.size());
  for (const char ch : text) {
    if (!QuotedForTheSysop(ch)) {
      quoted += ch;
      continue;
    }
    const auto byte = static_cast<unsigned char>(ch);
    quoted += "\\x";
    quoted += kHex[byte >> 4];
    quoted += kHex[byte & 0x0F];
  }
  return quoted;
}

}  // namespace pollwick
