// Turns the bytes of the sysop's terminal into PC keys. Terminals send a key as
// a sequence (ESC [ A for up); the door wants what a PC keyboard gives (0, 72).
// A lone Escape cannot be told from the start of a sequence until a short
// wait has passed, so the caller passes the time in and asks again later.
#include "platform/keys/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/ansi_bytes.h"
#include "platform/base/cp437.h"
#include "platform/base/leading_number.h"
#include "platform/keys/keyboard.h"

namespace pollwick {
namespace {

using control::kBackspace;
using control::kCr;
using control::kDel;
using control::kEsc;
using control::kLf;
constexpr char kEnter = kCr;
// PC scan code of Ctrl-2, the key a PC keyboard gives for the NUL byte, so a
// terminal's Ctrl-Space never leaves a lone 0 that would swallow the next key.
constexpr char kCtrl2Scan = 3;

std::string Extended(char scan) { return std::string{pc_key::kExtended, scan}; }

// What one look at the front of the pending bytes found.
struct Match {
  enum class Kind { kKey, kDrop, kIncomplete, kLoneEscape } kind;
  std::size_t length = 0;
  std::string key;
};

Match Key(std::size_t length, std::string key) { return {Match::Kind::kKey, length, std::move(key)}; }
Match Drop(std::size_t length) { return {Match::Kind::kDrop, length, {}}; }
Match Incomplete() { return {Match::Kind::kIncomplete, 0, {}}; }
Match LoneEscape() { return {Match::Kind::kLoneEscape, 1, std::string(1, kEsc)}; }

// The keys that share their final letter across terminals, modifiers or not:
// ESC [ A, ESC O A, ESC [ 1;5A are all up.
std::optional<char> LetterKey(char final) {
  switch (final) {
    case 'A':
    case 'a':
      return pc_key::kUp;  // a-d: rxvt with Shift or Ctrl
    case 'B':
    case 'b':
      return pc_key::kDown;
    case 'C':
    case 'c':
      return pc_key::kRight;
    case 'D':
    case 'd':
      return pc_key::kLeft;
    case 'H':
      return pc_key::kHome;
    case 'F':
      return pc_key::kEnd;
    case 'P':
      return pc_key::kF1;
    case 'Q':
      return pc_key::kF1 + 1;
    case 'R':
      return pc_key::kF1 + 2;
    case 'S':
      return pc_key::kF1 + 3;
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ of the VT220 keypad and function keys; rxvt ends the same numbers
// with ^ (Ctrl), $ (Shift) or @ (both).
std::optional<char> NumberKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return pc_key::kHome;  // 7: rxvt
    case 2:
      return pc_key::kInsert;
    case 3:
      return pc_key::kDelete;
    case 4:
    case 8:
      return pc_key::kEnd;  // 8: rxvt
    case 5:
      return pc_key::kPageUp;
    case 6:
      return pc_key::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:  // F1-F5
      return static_cast<char>(pc_key::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:  // F6-F10
      return static_cast<char>(pc_key::kF1 + 5 + (n - 17));
    default:
      return std::nullopt;
  }
}

// What a key sequence of the sysop's terminal means: a sequence too long for
// any key has its first bytes dropped however the reads cut it, so the keys
// that follow do not depend on where a read ended.
Match MatchEscape(std::string_view s) {
  const KeySequence sequence = MeasureKeySequence(s);
  switch (sequence.kind) {
    case KeySequence::Kind::kIncomplete:
      return Incomplete();
    case KeySequence::Kind::kBroken:
      return LoneEscape();  // Alt+key, or broken by a control byte
    case KeySequence::Kind::kOverlong:
      return Drop(sequence.length);
    case KeySequence::Kind::kComplete:
      break;
  }
  const std::size_t length = sequence.length;
  const char final = s[length - 1];
  if (s[1] == '[' && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A to ESC [ [ E
    return Key(length, Extended(static_cast<char>(pc_key::kF1 + (final - 'A'))));
  }
  // ESC O x: the cursor and keypad keys in application mode, F1-F4.
  if (s[1] == 'O') {
    if (auto key = LetterKey(final)) return Key(length, Extended(*key));
    return Drop(length);
  }
  const std::string_view params = s.substr(2, length - 2);
  // ESC [ n ~, and rxvt's ^ (Ctrl), $ (Shift) and @ (both) endings.
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    if (auto key = NumberKey(LeadingNumber(params))) return Key(length, Extended(*key));
    return Drop(length);
  }
  if (auto key = LetterKey(final)) return Key(length, Extended(*key));
  return Drop(length);
}

// The sysop types the glyphs of bytes 128 to 254; the picture of a control,
// or the no-break space of byte 255, is no key.
bool IsTypedGlyph(std::uint8_t byte) { return byte >= 0x80 && byte != 0xFF; }

// A character of UTF-8 typed on the sysop's terminal, back to its CP437 byte
// where the PC character set has it (the accented letters, mostly).
Match MatchUtf8(std::string_view s) {
  const int continuations = Utf8ContinuationCount(static_cast<unsigned char>(s[0]));
  if (continuations <= 0) return Drop(1);  // a stray continuation byte or no UTF-8 at all
  const std::size_t length = static_cast<std::size_t>(continuations) + 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return Incomplete();
    if (!IsUtf8Continuation(static_cast<unsigned char>(s[i]))) return Drop(1);
  }
  const std::optional<std::uint8_t> byte = Cp437FromUtf8(s.substr(0, length));
  if (byte && IsTypedGlyph(*byte)) return Key(length, std::string(1, static_cast<char>(*byte)));
  return Drop(length);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms) {
  if (bytes.empty()) return;
  // Bytes held back too long are given up before the new ones are read, so a
  // late byte never completes an Escape the sysop pressed on its own.
  if (now_ms - escape_since_ms_ >= kEscapeWaitMs) {
    if (!pending_.empty()) Decode(now_ms, Held::kGiveUp);
    after_cr_ = false;  // a CR LF pair arrives together; a late LF is an Enter of its own
  }
  pending_.append(bytes);
  Decode(now_ms, Held::kWait);
  escape_since_ms_ = now_ms;
}

bool KeyDecoder::KeyReady(std::int64_t now_ms) {
  if (!pending_.empty() && now_ms - escape_since_ms_ >= kEscapeWaitMs) Decode(now_ms, Held::kGiveUp);
  return !keys_.empty();
}

std::optional<std::string> KeyDecoder::Take(std::int64_t now_ms) {
  if (!KeyReady(now_ms)) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::int64_t KeyDecoder::MsUntilTimeout(std::int64_t now_ms) const {
  if (pending_.empty()) return -1;
  return std::max<std::int64_t>(0, escape_since_ms_ + kEscapeWaitMs - now_ms);
}

void KeyDecoder::Decode(std::int64_t /*now_ms*/, Held held) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(pos);
    const char byte = rest[0];
    const bool after_cr = after_cr_;
    after_cr_ = false;
    if (byte == kEsc || static_cast<unsigned char>(byte) >= 0x80) {
      Match m = byte == kEsc ? MatchEscape(rest) : MatchUtf8(rest);
      if (m.kind == Match::Kind::kIncomplete) {
        if (held == Held::kWait) break;
        // Given up: an Escape on its own, or the first byte of a broken character.
        m = byte == kEsc ? LoneEscape() : Drop(1);
      }
      if (!m.key.empty()) keys_.push_back(std::move(m.key));
      pos += m.length;
      continue;
    }
    switch (byte) {
      case kCr:  // Enter
        keys_.emplace_back(1, kEnter);
        after_cr_ = true;
        break;
      case kLf:  // Enter without ICRNL's help; the LF of a CR LF pair is the same Enter
        if (!after_cr) keys_.emplace_back(1, kEnter);
        break;
      case kDel:
      case kBackspace:  // either Backspace convention
        keys_.emplace_back(1, kBackspace);
        break;
      case '\0':  // Ctrl-Space / Ctrl-@
        keys_.push_back(Extended(kCtrl2Scan));
        break;
      default:
        keys_.emplace_back(1, byte);
        break;
    }
    ++pos;
  }
  pending_.erase(0, pos);
}

}  // namespace pollwick
