// The kit's keys sorted by kind, from the names of key_names.h.
#include "door/session/key_kind.h"

#include "door/session/key_names.h"
#include "platform/base/ansi_bytes.h"

namespace pollwick {

namespace {

bool IsUpKey(std::string_view key) {
  return key == kCallerUpKey || key == kCallerAppUpKey || key == kCallerCountedUpKey || key == kLocalUpKey;
}

bool IsDownKey(std::string_view key) {
  return key == kCallerDownKey || key == kCallerAppDownKey || key == kCallerCountedDownKey || key == kLocalDownKey;
}

}  // namespace

KeyKind ClassifyKey(std::string_view key) {
  if (key == kEnterKey) return KeyKind::kEnter;
  if (IsUpKey(key)) return KeyKind::kUp;
  if (IsDownKey(key)) return KeyKind::kDown;
  // Cursor keys span several bytes, so they are matched before this test. An empty key ends here
  // too, which leaves front() below a byte to read.
  if (key.size() != 1) return KeyKind::kOther;
  // Without the unsigned cast, a code page 437 byte such as 0x84 would be -124 where char is
  // signed and fail the test against the blank.
  const auto byte = static_cast<unsigned char>(key.front());
  if (byte == control::kBackspace || byte == control::kDel) return KeyKind::kBackspace;
  if (byte >= '0' && byte <= '9') return KeyKind::kDigit;
  if (byte >= ' ' && byte != control::kDel) return KeyKind::kPrintable;
  return KeyKind::kOther;
}

}  // namespace pollwick
