// The door's usual screen for console tests: the status line drawn on rows
// 24-25 and the window on rows 1-23 above it, which nothing written into the
// window may disturb.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/console.h"
#include "tests/support/console_text.h"

namespace pollwick::test_support {

class StatusLineLayout : public ::testing::Test {
 protected:
  static constexpr int kWindowRows = 23;

  // A fresh console with the status rows written and the window above them.
  void SetUp() override {
    console = Console();
    console.SetWindow(1, 1, 25, 80);
    console.Locate(24, 1);
    console.Write(kStatusRowOne);
    console.Locate(25, 1);
    console.Write(kStatusRowTwo);
    console.SetWindow(1, 1, kWindowRows, 80);
  }

  // Writes each window row's text from its first column, then homes the cursor.
  template <typename TextOfRow>
  void MarkRows(TextOfRow text_of_row) {
    for (int row = 1; row <= kWindowRows; ++row) {
      console.Locate(row, 1);
      console.Write(text_of_row(row));
    }
    console.Locate(1, 1);
  }

  Position Cursor() const { return CursorOf(console); }

  void ExpectStatusRowsIntact() const {
    EXPECT_EQ(RowText(console, 24), kStatusRowOne);
    EXPECT_EQ(RowText(console, 25), kStatusRowTwo);
    EXPECT_LE(console.ScreenCursorRow(), kWindowRows);
  }

  Console console;

 private:
  static constexpr const char* kStatusRowOne = "status line one";
  static constexpr const char* kStatusRowTwo = "status line two";
};

}  // namespace pollwick::test_support
