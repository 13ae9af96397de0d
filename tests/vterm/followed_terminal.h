// The sysop's terminal of a door or a watcher run over a pty, followed through
// the emulator: everything the process draws is played in, a resize goes to
// the emulator first and then to the pty, and the screen can be compared with
// a fresh full draw at the same size.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "tests/door_process.h"
#include "tests/vterm/emulator.h"

namespace pollwick::process_testing {

// The full draw's erase of the whole screen.
inline constexpr std::string_view kEraseWholeScreen = "\x1b[2J";

struct TerminalSize {
  int rows, columns;
};

class FollowedTerminal {
 public:
  FollowedTerminal(DoorProcess& process, TerminalSize size) : process_(process), emulator_(size.rows, size.columns) {}
  vterm_testing::Emulator& emulator() { return emulator_; }

  // Everything the terminal was sent since the last call, played in.
  void CatchUp() {
    PumpUntilQuiet();
    const std::string& received = process_.sysop().Received();
    emulator_.Play(std::string_view(received).substr(played_));
    played_ = received.size();
  }
  // A watcher may draw its first frame at 80x25 before it has read the size
  // its terminal reported; every full draw after that one is made for the
  // reported size. A size report at the same size asks for such a draw, and
  // the terminal is followed from there.
  bool StartAtADrawOfItsSize() {
    PumpUntilQuiet();
    const std::size_t asked_at = process_.sysop().Received().size();
    process_.sysop().master().Mark();
    process_.Signal(SIGWINCH);
    if (!process_.WaitForSysop(kEraseWholeScreen)) return false;
    played_ = process_.sysop().Received().find(kEraseWholeScreen, asked_at);
    CatchUp();
    return true;
  }
  // The window is dragged to a new size: the emulator first, then the pty,
  // whose kernel tells the process; it draws it all again. With `via`, the
  // window passes through that size first, and the process only sees the
  // last one, as when the sysop shrinks it and grows it back faster than the
  // door looks.
  void Resize(TerminalSize size, std::optional<TerminalSize> via = std::nullopt) {
    CatchUp();
    if (via) emulator_.Resize(via->rows, via->columns);
    emulator_.Resize(size.rows, size.columns);
    process_.sysop().master().Mark();
    process_.sysop().Resize(size.rows, size.columns);
    process_.Signal(SIGWINCH);
    ASSERT_TRUE(process_.WaitForSysop(kEraseWholeScreen));
    CatchUp();
  }
  // The screen must equal what a new terminal of the same size shows after
  // one full draw of the screen as it is now, asked for with a SIGWINCH that
  // leaves the size as it is.
  void ExpectSameAsFreshDraw() {
    CatchUp();
    process_.sysop().master().Mark();
    process_.Signal(SIGWINCH);
    ASSERT_TRUE(process_.WaitForSysop(kEraseWholeScreen));
    PumpUntilQuiet();
    vterm_testing::Emulator fresh(emulator_.Rows(), emulator_.Columns());
    fresh.Play(std::string_view(process_.sysop().Received()).substr(played_));
    int mismatches = 0;
    for (int row = 1; row <= fresh.Rows(); ++row) {
      for (int column = 1; column <= fresh.Columns(); ++column) {
        if (!vterm_testing::SameCell(emulator_.CellAt(row, column), fresh.CellAt(row, column)) && ++mismatches <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": \"" << emulator_.RowText(row)
                        << "\", a fresh draw: \"" << fresh.RowText(row) << "\"";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(emulator_.Cursor().row, fresh.Cursor().row);
    EXPECT_EQ(emulator_.Cursor().col, fresh.Cursor().col);
    EXPECT_EQ(emulator_.CursorVisible(), fresh.CursorVisible());
    CatchUp();
  }

 private:
  DoorProcess& process_;
  vterm_testing::Emulator emulator_;
  std::size_t played_ = 0;
};

}  // namespace pollwick::process_testing
