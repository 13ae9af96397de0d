// Fixed-width fields.
#include "door/text/text_fit.h"

namespace pollwick {

std::string SignedNumberText(int value) {
  std::string text = std::to_string(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

std::string PadRight(std::string text, int width) {
  const std::size_t end = text.find_last_not_of(' ');
  // Text that is empty or all blanks gives npos and is erased whole.
  text.erase(end == std::string::npos ? 0 : end + 1);
  // A negative width counts as 0; cast directly, it would become a huge size.
  const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
  text.resize(wanted, ' ');
  return text;
}

}  // namespace pollwick
