// Configuration line 5 as an option line: "closes=YYYY-MM-DD" (the poll ends
// at 00:00 local time of that date), "level=N" (the least security level that
// may vote) and "writein" (callers may add answers). Any other line 5 is read
// and not used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pollwick {

inline constexpr char kInvalidOptionMessage[] = "Invalid option on line 5 of Pollwick config file!";

// A day of the calendar, ordered as days are.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;

  auto operator<=>(const CalendarDate&) const = default;
  std::string Iso() const;       // YYYY-MM-DD, as line 5 and the JSON write it
  std::string DoorForm() const;  // MM-DD-YYYY, as the door shows dates
};

// A real date in the form YYYY-MM-DD; nothing otherwise.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);
// The door's MM-DD-YYYY (the clock's date); nothing when it is not one.
std::optional<CalendarDate> ParseDoorDate(std::string_view text);

struct LineOptions {
  bool present = false;  // line 5 is an option line
  std::optional<CalendarDate> closes;
  std::optional<std::uint16_t> level;
  bool writein = false;
  // The sysop's words for a word of the line that is not a usable option
  // ("line 5: ..."), empty when every word is one.
  std::string fault;

  // From 00:00 of the closing date on, the poll has ended.
  bool EndedOn(const CalendarDate& today) const { return closes && today >= *closes; }
  bool Admits(std::int32_t security_level) const { return !level || security_level >= *level; }
};

// True when line 5 is an option line: its first word, in any letter case,
// begins with "closes=" or "level=" or is "writein".
bool IsOptionLine(std::string_view line);
// Every word of an option line; a line that is not one gives no options and
// no fault.
LineOptions ReadOptionLine(std::string_view line);

// What each option means, one line each, for pollwick --check.
std::string ClosesMeaning(const CalendarDate& closes);
std::string LevelMeaning(std::uint16_t level);
std::string WriteInMeaning();
// The caller's words on an ended poll and on one above the caller's level.
std::string ClosedOnLine(const CalendarDate& closes);
std::string LevelLine(std::uint16_t level);

}  // namespace pollwick
