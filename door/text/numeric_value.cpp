// Numbers read from configuration and drop-file lines, the way BASIC's VAL
// reads them: whatever follows the number ("19200 baud") is ignored, and
// nothing a sysop or a BBS can write makes the reading fail or overflow.
#include "door/text/numeric_value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace pollwick {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsExponentMark(char ch) { return ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd'; }

// Gives back at itself when no digit stands there; callers compare the two positions to learn
// whether there were any digits.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// Decimal order of magnitude of mantissa digits and exponent, enough to tell
// an overflow from an underflow; saturates rather than wrapping.
long long MagnitudeOf(std::string_view mantissa, std::string_view exponent) {
  long long magnitude = 0;
  const std::size_t point = mantissa.find('.');
  // Without a point, find gives npos and substr then takes the whole mantissa.
  const std::string_view whole = mantissa.substr(0, point);
  const std::size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    // Leading zeros do not count: "0012.5" has whole "0012" and first 2, so the magnitude is 2.
    magnitude = static_cast<long long>(whole.size() - first);
  } else if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    const std::size_t nonzero = fraction.find_first_not_of('0');
    // Zeros behind the point count downwards: ".001" gives -2.
    magnitude = -static_cast<long long>(nonzero == std::string_view::npos ? fraction.size() : nonzero);
  }
  constexpr long long kLimit = 1'000'000'000'000LL;
  long long power = 0;
  bool negative = false;
  for (char ch : exponent) {
    if (ch == '-') negative = true;
    // Digits are dropped once power reaches kLimit, so it stays below ten times that and cannot
    // overflow, however long the exponent is.
    if (IsDigit(ch) && power < kLimit) power = power * 10 + (ch - '0');
  }
  return magnitude + (negative ? -power : power);
}

template <typename Int>
Int RoundHalfEvenClamped(double value) {
  constexpr double kLowest = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double kHighest = static_cast<double>(std::numeric_limits<Int>::max());
  if (std::isnan(value)) return 0;
  if (value <= kLowest) return std::numeric_limits<Int>::min();
  if (value >= kHighest) return std::numeric_limits<Int>::max();
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below + 1;
  // Within the range, so the whole number is an exact 64-bit integer; its
  // parity needs no maths library.
  if (fraction < 0.5 || (fraction == 0.5 && static_cast<std::int64_t>(below) % 2 == 0)) rounded = below;
  if (rounded > kHighest) return std::numeric_limits<Int>::max();
  return static_cast<Int>(rounded);
}

}  // namespace

double NumericValue(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t mantissa_start = at;
  std::size_t end = SkipDigits(text, at);
  bool has_digits = end > mantissa_start;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fraction_end = SkipDigits(text, end + 1);
    has_digits = has_digits || fraction_end > end + 1;
    end = fraction_end;
  }
  if (!has_digits) return 0;
  const std::string_view mantissa = text.substr(mantissa_start, end - mantissa_start);

  // An exponent counts only when digits follow the mark: "1E" reads as 1.
  std::string_view exponent;
  if (end < text.size() && IsExponentMark(text[end])) {
    std::size_t digits = end + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t exponent_end = SkipDigits(text, digits);
    if (exponent_end > digits) exponent = text.substr(end + 1, exponent_end - end - 1);
  }

  std::string number(mantissa);
  if (!exponent.empty()) {
    number += 'e';
    number.append(exponent);
  }
  // Only digits, a point and an exponent reach the C library's reader (the
  // door keeps the "C" locale), which the door has anyway; a number too large
  // or too small for a double is noted in errno.
  errno = 0;
  double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE) value = MagnitudeOf(mantissa, exponent) > 0 ? std::numeric_limits<double>::max() : 0.0;
  return negative ? -value : value;
}

std::int32_t RoundToInt32(double value) { return RoundHalfEvenClamped<std::int32_t>(value); }

std::int16_t RoundToInt16(double value) { return RoundHalfEvenClamped<std::int16_t>(value); }

}  // namespace pollwick
