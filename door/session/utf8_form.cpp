// CP437 <-> UTF-8 for the caller's line. Output follows ANSI sequences so
// that their bytes are never turned into glyphs; input keeps the start of a
// character that a read cut off.
#include "door/session/utf8_form.h"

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
    if (missing_ > 0 && IsUtf8Continuation(byte)) {
      partial_ += ch;
      if (--missing_ > 0) continue;
      // A glyph of a control byte (the note for CR, the arrow for ESC) is
      // typed as text: it must not act as that control.
      if (const auto shown = Cp437FromUtf8(partial_); shown && *shown >= 0x80) out += static_cast<char>(*shown);
      partial_.clear();
      continue;
    }
    partial_.clear();  // a character broken off: what came of it is dropped
    missing_ = 0;
    if (byte < 0x80) {
      out += ch;
    } else if (const int count = Utf8ContinuationCount(byte); count > 0) {
      partial_ += ch;
      missing_ = count;
    }
  }
  return out;
}

}  // namespace pollwick
