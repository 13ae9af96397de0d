// The line editor.
#include "door/session/line_input.h"

#include <array>
#include <utility>

#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/key_kind.h"
#include "door/session/output.h"
#include "platform/base/ansi_bytes.h"

namespace pollwick {

namespace {

using control::kBackspace;
using control::kDel;  // what most terminals send for the Backspace key
constexpr char kEnter = control::kCr;

// (lower, upper) in code page 437.
constexpr std::array<std::pair<unsigned char, unsigned char>, 7> kCp437LetterPairs{{
    {0x84, 0x8E},  // ä Ä
    {0x94, 0x99},  // ö Ö
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0xA4, 0xA5},  // ñ Ñ
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
}};

char UpperCaseByte(char ch) {
  // The table holds values above 127, which a signed char would give as negative numbers, so the
  // byte is compared unsigned; otherwise 0x84 would never match its pair and would come back
  // unchanged.
  const auto byte = static_cast<unsigned char>(ch);
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 32);
  for (const auto& [lower, upper] : kCp437LetterPairs) {
    if (byte == lower) return static_cast<char>(upper);
  }
  return ch;
}

char LowerCaseByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 32);
  for (const auto& [lower, upper] : kCp437LetterPairs) {
    if (byte == upper) return static_cast<char>(lower);
  }
  return ch;
}

std::string Echo(std::string_view key, EchoStyle echo, char mask) {
  switch (echo) {
    case EchoStyle::kUpperCase:
      return UpperCaseCp437(key);
    case EchoStyle::kLowerCase:
      return LowerCaseCp437(key);
    case EchoStyle::kNothing:
      return {};
    case EchoStyle::kMask:
      return std::string(key.size(), mask);
    case EchoStyle::kAsTyped:
      break;
  }
  return std::string(key);
}

// A mode outside the four matches no case and ends on Enter, as kEnter does.
bool InputEnded(EndMode mode, bool enter, bool full) {
  switch (mode) {
    case EndMode::kEnterOrFull:
      return enter || full;
    case EndMode::kEnterWhenFull:
      return enter && full;
    case EndMode::kFull:
      return full;
    case EndMode::kEnter:
      break;
  }
  return enter;
}

}  // namespace

std::string UpperCaseCp437(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = UpperCaseByte(ch);
  return result;
}

std::string LowerCaseCp437(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = LowerCaseByte(ch);
  return result;
}

std::string InputLine(Door& door, std::string_view prompt, std::int16_t max_length, EndMode end_mode,
                      std::string_view allowed, EchoStyle echo, char mask) {
  PrintText(door, LineEnd::kNone, prompt);
  // The limit is at least 1, so a max_length of 0 or -2 still lets the text become full after one
  // byte.
  const std::size_t limit = max_length < 1 ? 1 : static_cast<std::size_t>(max_length);
  if (!door.settings.KeepTypeAhead) FlushInput(door);

  // Backspace, DEL and Enter join the allowed set so that a narrow set such as "YN" still lets the
  // caller correct and finish. A key of several bytes passes only if those bytes stand together in
  // this string.
  const std::string accepted = std::string(allowed) + kBackspace + kDel + kEnter;
  std::string text;
  for (;;) {
    const std::string key = WaitForKeys(door);
    const KeyKind kind = ClassifyKey(key);
    const bool taken = allowed.empty() || accepted.find(key) != std::string::npos;
    if (taken) {
      if (kind == KeyKind::kBackspace) {
        // With no text left nothing is erased, which keeps the prompt on the screen intact.
        if (!text.empty()) {
          PrintText(door, LineEnd::kNone, "\b \b");
          text.pop_back();
        }
      } else if (kind != KeyKind::kEnter && text.size() + key.size() <= limit) {
        // A key goes in whole or not at all: with limit 5 and 3 bytes held, a three-byte arrow
        // sequence is refused while a digit still fits.
        text += key;
        PrintText(door, LineEnd::kNone, Echo(key, echo, mask));
      }
    }
    // Checked after every key, even a refused one. With limit 3 and kEnterWhenFull, Enter after
    // "ab" only loops again, while Enter after "abc" returns.
    if (InputEnded(end_mode, kind == KeyKind::kEnter, text.size() == limit)) return text;
  }
}

}  // namespace pollwick
