// CP437 <-> UTF-8 for the caller's line. Output follows ANSI sequences so
// that their bytes are never turned into glyphs; input keeps the start of a
// character that a read cut off.
#include "door/session/utf8_form.h"

#include <array>
#include <map>

#include "platform/base/ansi_bytes.h"
#include "platform/base/cp437.h"

namespace pollwick {

namespace {

bool IsTerminalControl(char ch) {
  switch (ch) {
    case control::kBell:
    case control::kBackspace:
    case '\t':
    case control::kLf:
    case '\f':
    case control::kCr:
    case control::kEsc:
      return true;
    default:
      return false;
  }
}

bool IsPrintableAscii(char ch) { return ch >= 0x20 && ch <= 0x7E; }
bool IsSequenceBody(char ch) { return IsParameterByte(ch) || IsIntermediateByte(ch); }

char32_t DecodeGlyph(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  char32_t code = lead & (bytes.size() == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < bytes.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return code;
}

// Unicode characters outside ASCII with the CP437 byte that shows them. The
// blank of bytes 0 and 255 is ASCII already; 255 is the PC's no-break space.
const std::map<char32_t, char>& Cp437Bytes() {
  static const std::map<char32_t, char> bytes = [] {
    std::map<char32_t, char> table{{U'\u00A0', static_cast<char>(255)}};
    for (int value = 1; value < 255; ++value) {
      if (value >= 0x20 && value <= 0x7E) continue;
      table.emplace(DecodeGlyph(Cp437ToUtf8(static_cast<std::uint8_t>(value))), static_cast<char>(value));
    }
    return table;
  }();
  return bytes;
}

// Continuation bytes after a lead byte; -1 for a byte that cannot start a character.
int ContinuationCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// The smallest character a sequence of this length may carry; a longer
// spelling of a smaller one is malformed.
char32_t ShortestFrom(std::size_t length) { return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string Utf8Form::ToCaller(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (const char ch : cp437) {
    if (output_ == Output::kEscape) {
      // An escape's second byte is ASCII; any other byte is text and goes as
      // its glyph, or the caller would get a byte that is not UTF-8.
      if (IsSequenceBody(ch) || IsFinalByte(ch)) {
        out += ch;
        output_ = ch == '[' ? Output::kSequence : Output::kText;
        continue;
      }
      output_ = Output::kText;
    }
    if (output_ == Output::kSequence) {
      if (IsSequenceBody(ch) || IsFinalByte(ch)) {
        out += ch;
        if (IsFinalByte(ch)) output_ = Output::kText;
        continue;
      }
      output_ = Output::kText;  // not a sequence after all: the byte is text
    }
    if (ch == control::kEsc) output_ = Output::kEscape;
    if (IsTerminalControl(ch) || IsPrintableAscii(ch)) {
      out += ch;
    } else {
      out += Cp437ToUtf8(static_cast<std::uint8_t>(ch));
    }
  }
  return out;
}

std::string Utf8Form::FromCaller(std::string_view utf8) {
  std::string out;
  for (const char ch : utf8) {
    const auto byte = static_cast<unsigned char>(ch);
    if (missing_ > 0 && IsContinuation(byte)) {
      partial_ += ch;
      if (--missing_ > 0) continue;
      const char32_t code = DecodeGlyph(partial_);
      const bool shortest = code >= ShortestFrom(partial_.size());
      partial_.clear();
      const auto found = Cp437Bytes().find(code);
      if (shortest && found != Cp437Bytes().end()) out += found->second;
      continue;
    }
    partial_.clear();  // a character broken off: what came of it is dropped
    missing_ = 0;
    if (byte < 0x80) {
      out += ch;
    } else if (const int count = ContinuationCount(byte); count > 0) {
      partial_ += ch;
      missing_ = count;
    }
  }
  return out;
}

}  // namespace pollwick
