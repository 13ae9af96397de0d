// A strict reader of JSON (RFC 8259) that keeps two members of the top-level
// object and steps over everything else; any fault gives up on the file.
#include "booth/web/web_json_reader.h"

#include <charconv>
#include <cstdint>

#include "platform/base/utf8.h"

namespace pollwick {

namespace {

// Deeper nesting than any results file has is taken as a damaged file.
constexpr int kDeepestNesting = 32;

// Carries no detail, since ReadPollSummary turns each one into nullopt and lets none out.
struct Malformed {};

// Walks the text once, front to back. It holds only a view, so the text must outlive the cursor,
// and at_ never passes text_.size(), which the unsigned subtraction in Hex4 relies on.
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Returning proves that at_ is on a byte that is not white space, so callers may step over it
  // without a bounds check of their own.
  char Peek() {
    SkipSpace();
    if (at_ >= text_.size()) throw Malformed{};
    return text_[at_];
  }
  void Expect(char ch) {
    if (Peek() != ch) throw Malformed{};
    ++at_;
  }
  bool Take(char ch) {
    if (Peek() != ch) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

  // White space is skipped only before the opening quote; inside, bytes are read straight from
  // text_, so blanks in a title survive.
  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (at_ >= text_.size()) throw Malformed{};
      const char ch = text_[at_++];
      if (ch == '"') return out;
      // Without the cast, a signed char would make the bytes of UTF-8 text negative and reject
      // them as control characters.
      if (static_cast<unsigned char>(ch) < 0x20) throw Malformed{};
      if (ch != '\\') {
        out += ch;
        continue;
      }
      Escape(out);
    }
  }

  long long Integer() {
    const std::string_view number = Number();
    long long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Number() also accepts fractions and exponents, but from_chars stops at the '.' of "3.5" and
    // leaves end short. A value too large for long long sets error.
    if (error != std::errc{} || end != number.data() + number.size()) throw Malformed{};
    return value;
  }

  void SkipValue(int depth = 0) {
    // Bounds the recursion through SkipContainer. A member's own value is at depth 0, so
    // containers may nest 33 deep, and any value inside the 33rd throws.
    if (depth > kDeepestNesting) throw Malformed{};
    const char ch = Peek();
    if (ch == '"') {
      String();
    } else if (ch == '{' || ch == '[') {
      SkipContainer(depth);
    } else if (ch == 't' || ch == 'f' || ch == 'n') {
      Literal();
    } else {
      Number();
    }
  }

 private:
  void Escape(std::string& out) {
    if (at_ >= text_.size()) throw Malformed{};
    const char ch = text_[at_++];
    switch (ch) {
      case '"':
      case '\\':
      case '/':
        out += ch;
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        AppendUtf8(out, CodePoint());
        return;
      default:
        throw Malformed{};
    }
  }

  std::uint32_t Hex4() {
    if (text_.size() - at_ < 4) throw Malformed{};
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    // from_chars stops quietly at the first byte that is no hex digit, so "00g9" is caught only by
    // comparing end.
    if (error != std::errc{} || end != text_.data() + at_ + 4) throw Malformed{};
    at_ += 4;
    return value;
  }

  // After "\u": one code point, a surrogate pair joined.
  std::uint32_t CodePoint() {
    const std::uint32_t first = Hex4();
    if (first < 0xD800 || first > 0xDFFF) return first;
    // A low surrogate may not come first, and a high one must be followed at once by a second
    // escape.
    if (first > 0xDBFF || text_.substr(at_, 2) != "\\u") throw Malformed{};
    at_ += 2;
    const std::uint32_t second = Hex4();
    if (second < 0xDC00 || second > 0xDFFF) throw Malformed{};
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }

  void SkipContainer(int depth) {
    const bool object = Peek() == '{';
    ++at_;
    const char close = object ? '}' : ']';
    // Only an empty container may close here. After a comma the loop demands another member, so
    // "[1,]" fails in Number() at the ']'.
    if (Take(close)) return;
    do {
      if (object) {
        String();
        Expect(':');
      }
      SkipValue(depth + 1);
    } while (Take(','));
    Expect(close);
  }

  void Literal() {
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        return;
      }
    }
    throw Malformed{};
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  std::string_view Number() {
    SkipSpace();
    const std::size_t start = at_;
    Take('-');
    if (Digits() == 0) throw Malformed{};
    // A leading zero must be the whole integer part: "03" spans two bytes where one is allowed,
    // while "-0" may span two. Digits() found at least one digit, so start + 1 is in range after a
    // '-'.
    if (text_[start] == '0' || (text_[start] == '-' && text_[start + 1] == '0')) {
      if (at_ - start > (text_[start] == '-' ? 2u : 1u)) throw Malformed{};
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (Digits() == 0) throw Malformed{};
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (Digits() == 0) throw Malformed{};
    }
    return text_.substr(start, at_ - start);
  }

  std::size_t Digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ - start;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<PollSummary> ReadPollSummary(std::string_view json) {
  try {
    JsonCursor cursor(json);
    std::optional<std::string> title;
    std::optional<long long> total;
    cursor.Expect('{');
    if (!cursor.Take('}')) {
      do {
        const std::string key = cursor.String();
        cursor.Expect(':');
        // A title of another type is stepped over and so counts as absent, whereas a total that is
        // not whole throws. Of repeated members, the last one usable is kept.
        if (key == "title" && cursor.Peek() == '"') {
          title = cursor.String();
        } else if (key == "total") {
          total = cursor.Integer();
        } else {
          cursor.SkipValue();
        }
      } while (cursor.Take(','));
      cursor.Expect('}');
    }
    if (!cursor.AtEnd() || !title || !total) return std::nullopt;
    return PollSummary{*std::move(title), *total};
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

}  // namespace pollwick
