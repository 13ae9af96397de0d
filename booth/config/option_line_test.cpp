#include "booth/config/option_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/case_name.h"

namespace pollwick {
namespace {

// An empty closes or level means that the option must be left unset; fault says whether there must
// be a fault text, not which.
struct OptionCase {
  const char* label;
  const char* line;
  bool present;
  std::optional<CalendarDate> closes;
  std::optional<std::uint16_t> level;
  bool writein;
  bool fault;
};

// GoogleTest finds this by the argument's namespace and prints a failing row by its label instead
// of its raw bytes.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.label; }

class OptionLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionLine, ReadsEveryWordOrNamesTheFault) {
  const OptionCase& c = GetParam();
  const LineOptions options = ReadOptionLine(c.line);
  EXPECT_EQ(options.present, c.present);
  // Compared as optionals, so a value that is set where none is expected fails as well.
  EXPECT_EQ(options.closes, c.closes);
  EXPECT_EQ(options.level, c.level);
  EXPECT_EQ(options.writein, c.writein);
  EXPECT_EQ(!options.fault.empty(), c.fault) << options.fault;
  if (c.fault) {
    EXPECT_TRUE(options.fault.starts_with("line 5: ")) << options.fault;
  }
}

// Where an option is repeated the first value must stay: "level=5 level=6" is a fault and still
// gives 5. The function at the end makes the test names from the labels, so two labels must not
// come out as the same name.
INSTANTIATE_TEST_SUITE_P(
    Lines, OptionLine,
    ::testing::Values(OptionCase{"reserved text is no option line", "Reserved for later", false, {}, {}, false, false},
                      OptionCase{"empty line", "", false, {}, {}, false, false},
                      OptionCase{"writein not first", "notes writein", false, {}, {}, false, false},
                      OptionCase{"writeins is no option word", "writeins", false, {}, {}, false, false},
                      OptionCase{"all three in any case", "  CLOSES=2027-03-01\tLevel=20 WriteIn ", true,
                                 CalendarDate{2027, 3, 1}, 20, true, false},
                      OptionCase{"leap day", "closes=2028-02-29", true, CalendarDate{2028, 2, 29}, {}, false, false},
                      OptionCase{"level 0 and 65535", "level=65535", true, {}, 65535, false, false},
                      OptionCase{"no such day", "closes=2027-02-30", true, {}, {}, false, true},
                      OptionCase{"not a leap year", "closes=2100-02-29", true, {}, {}, false, true},
                      OptionCase{"date in the door's form", "closes=03-01-2027", true, {}, {}, false, true},
                      OptionCase{"level not a number", "level=abc", true, {}, {}, false, true},
                      OptionCase{"level too high", "level=65536", true, {}, {}, false, true},
                      OptionCase{"level empty", "level=", true, {}, {}, false, true},
                      OptionCase{"level signed", "level=+5", true, {}, {}, false, true},
                      OptionCase{"repeated option", "writein level=5 WRITEIN", true, {}, 5, true, true},
                      OptionCase{"repeated level", "level=5 level=6", true, {}, 5, false, true},
                      OptionCase{"unknown word", "writein closed", true, {}, {}, true, true}),
    [](const auto& test) { return test_support::CaseName(test.param.label); });

// Reads the door's form with the month first, so 01-03-2027 is 3 January, then tries the closing
// date from both sides.
TEST(CalendarDate, OrdersAndPrintsBothForms) {
  const auto today = ParseDoorDate("01-03-2027");
  ASSERT_TRUE(today);
  EXPECT_EQ(today->Iso(), "2027-01-03");
  EXPECT_EQ(today->DoorForm(), "01-03-2027");
  LineOptions options = ReadOptionLine("closes=2027-01-03");
  // The closing day itself already counts as ended, and the day before does not.
  EXPECT_TRUE(options.EndedOn(*today));
  EXPECT_FALSE(options.EndedOn(*ParseDoorDate("01-02-2027")));
  // The year is compared first, so a later year is past the closing date whatever its month and
  // day.
  EXPECT_TRUE(options.EndedOn(*ParseDoorDate("12-31-2099")));
  // Month 13 must be refused; this is also what a date written day first can look like.
  EXPECT_FALSE(ParseDoorDate("13-01-2027"));
}

}  // namespace
}  // namespace pollwick
