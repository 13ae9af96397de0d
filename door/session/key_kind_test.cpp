/*
 * Runs ClassifyKey over a table of keys, one test per row, and compares its answer with the kind
 * the row expects. The row's label, passed through CaseName, supplies the test's name. Rows share
 * no state, so another key form needs only another row.
 */
#include "door/session/key_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace pollwick {
namespace {

using namespace std::string_literals;

struct KindCase {
  const char* name;
  // Keys that hold a NUL need the s suffix in the table: a plain "\0\x48" would end at its first
  // byte and arrive here as an empty string.
  std::string key;
  KeyKind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a row instead of
// dumping the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class KeyKindCases : public ::testing::TestWithParam<KindCase> {};

TEST_P(KeyKindCases, SortsTheKeyOut) { EXPECT_EQ(ClassifyKey(GetParam().key), GetParam().kind); }

// Every form a side sends for the keys the prompts read, and the near misses
// that must stay other keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyKindCases,
    ::testing::Values(
        KindCase{"Enter", "\r", KeyKind::kEnter}, KindCase{"line feed alone", "\n", KeyKind::kOther},
        KindCase{"backspace", "\b", KeyKind::kBackspace}, KindCase{"DEL", "\x7f", KeyKind::kBackspace},
        KindCase{"digit 0", "0", KeyKind::kDigit}, KindCase{"digit 9", "9", KeyKind::kDigit},
        KindCase{"caller up", "\x1b[A", KeyKind::kUp}, KindCase{"application up", "\x1bOA", KeyKind::kUp},
        KindCase{"up with a count of one", "\x1b[1A", KeyKind::kUp}, KindCase{"up by two", "\x1b[2A", KeyKind::kOther},
        KindCase{"local up", "\0\x48"s, KeyKind::kUp}, KindCase{"caller down", "\x1b[B", KeyKind::kDown},
        KindCase{"application down", "\x1bOB", KeyKind::kDown}, KindCase{"local down", "\0\x50"s, KeyKind::kDown},
        KindCase{"caller right", "\x1b[C", KeyKind::kOther}, KindCase{"local F5", "\0\x3f"s, KeyKind::kOther},
        KindCase{"letter", "q", KeyKind::kPrintable}, KindCase{"space", " ", KeyKind::kPrintable},
        KindCase{"code page 437 letter", "\x84", KeyKind::kPrintable}, KindCase{"lone ESC", "\x1b", KeyKind::kOther},
        KindCase{"NUL", "\0"s, KeyKind::kOther}, KindCase{"two letters", "ab", KeyKind::kOther}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

}  // namespace
}  // namespace pollwick
