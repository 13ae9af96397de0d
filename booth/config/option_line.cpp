// Reads the option line word by word: each option at most once, letters in
// any case, every value checked, so that a mistyped option is a fault the
// sysop sees instead of a poll that silently runs without it.
#include "booth/config/option_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/base/ascii.h"

namespace pollwick {

namespace {

// Kept in lower case because they are compared with lowered words. The two that end in "=" are
// matched as prefixes, writein as a whole word.
constexpr std::string_view kClosesWord = "closes=";
constexpr std::string_view kLevelWord = "level=";
constexpr std::string_view kWriteInWord = "writein";
constexpr unsigned kMostLevel = 65535;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

// The words are views into line, not copies, so the text behind it must outlive them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    // Blanks at the end of the line leave at equal to start; without this test they would add an
    // empty word.
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// Digits only, the whole text.
std::optional<unsigned> Digits(std::string_view text, std::size_t most) {
  // The length limit also keeps the sum below from overflowing: five digits reach 99999 at most. A
  // sign is refused, while leading zeros pass, so "007" is 7.
  if (text.empty() || text.size() > most || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

// 2028 is a leap year; 2100 is not, being divisible by 100 but not by 400; 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, as it indexes the table; MakeDate checks that before it calls.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<CalendarDate> MakeDate(std::optional<unsigned> year, std::optional<unsigned> month,
                                     std::optional<unsigned> day) {
  // A part that was not all digits arrives here as nothing, so both parsers leave their refusals
  // to this one test.
  if (!year || !month || !day || *year == 0 || *month < 1 || *month > 12) return std::nullopt;
  const CalendarDate date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
  if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return std::nullopt;
  return date;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string FourDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", value);
  return text;
}

}  // namespace

// The zero padding gives the fixed ten characters that ParseIsoDate demands, so a parsed date can
// be written and read back.
std::string CalendarDate::Iso() const { return FourDigits(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day); }

std::string CalendarDate::DoorForm() const { return TwoDigits(month) + "-" + TwoDigits(day) + "-" + FourDigits(year); }

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
  // The length is tested first, so the indexes and the substrings stay inside the text.
  // "2027-3-01" has nine characters and is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return MakeDate(Digits(text.substr(0, 4), 4), Digits(text.substr(5, 2), 2), Digits(text.substr(8, 2), 2));
}

std::optional<CalendarDate> ParseDoorDate(std::string_view text) {
  // An ISO date fails here by its hyphens: "2027-01-03" has a '2' at index 2.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  return MakeDate(Digits(text.substr(6, 4), 4), Digits(text.substr(0, 2), 2), Digits(text.substr(3, 2), 2));
}

bool IsOptionLine(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return false;
  const std::string first = LowerCase(words.front());
  // Only the first word decides. "notes writein" is therefore ordinary text without a fault, while
  // "writein notes" is an option line with one.
  return first.starts_with(kClosesWord) || first.starts_with(kLevelWord) || first == kWriteInWord;
}

LineOptions ReadOptionLine(std::string_view line) {
  LineOptions options;
  if (!IsOptionLine(line)) return options;
  options.present = true;
  for (const std::string_view word : Words(line)) {
    const std::string lower = LowerCase(word);
    const std::string shown(word);
    // Keeps the first fault and drops later ones. Reading goes on after a fault, so the valid
    // options of a faulty line are still filled in; a caller must look at fault before using them.
    const auto fault = [&options](const std::string& text) {
      if (options.fault.empty()) options.fault = "line 5: " + text;
    };
    if (lower.starts_with(kClosesWord)) {
      // The prefix was matched on the lowered copy, which is as long as word, so its length cuts
      // word at the right place.
      const std::optional<CalendarDate> date = ParseIsoDate(word.substr(kClosesWord.size()));
      // Tested before the date itself, so a second closes= is reported as a repeat even when its
      // date is also bad, and the first date stays.
      if (options.closes) {
        fault(shown + ": closes= is given twice");
      } else if (!date) {
        fault(shown + ": the closing date must be a real date as YYYY-MM-DD");
      } else {
        options.closes = date;
      }
    } else if (lower.starts_with(kLevelWord)) {
      // Five digits are enough for 65535 but also let 65536 to 99999 through, hence the comparison
      // with kMostLevel below.
      const std::optional<unsigned> level = Digits(word.substr(kLevelWord.size()), 5);
      if (options.level) {
        fault(shown + ": level= is given twice");
      } else if (!level || *level > kMostLevel) {
        fault(shown + ": the level must be a whole number from 0 to 65535");
      } else {
        options.level = static_cast<std::uint16_t>(*level);
      }
    } else if (lower == kWriteInWord) {
      // No branch is needed: setting the flag again changes nothing, and the fault alone records
      // the repeat.
      if (options.writein) fault(shown + ": writein is given twice");
      options.writein = true;
    } else {
      fault(shown + ": not an option (closes=YYYY-MM-DD, level=N, writein)");
    }
  }
  return options;
}

std::string ClosesMeaning(const CalendarDate& closes) {
  return "closes=" + closes.Iso() + ": from 00:00 local time of " + closes.DoorForm() +
         " the poll has ended; callers see its results and no ballot";
}

std::string LevelMeaning(std::uint16_t level) {
  return "level=" + std::to_string(level) + ": only callers of security level " + std::to_string(level) +
         " and above may vote (local mode counts as 65535)";
}

std::string WriteInMeaning() {
  return "writein: callers may add an answer of their own, kept in the poll's .add file, up to 10 choices";
}

std::string ClosedOnLine(const CalendarDate& closes) { return "This poll closed on " + closes.DoorForm() + "."; }

std::string LevelLine(std::uint16_t level) {
  return "This poll is for callers of level " + std::to_string(level) + " and above.";
}

}  // namespace pollwick
