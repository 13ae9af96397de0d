/*
 * Feeds byte streams to the local interpreter and checks the screen, cursor, attribute and parser
 * state they leave. Most tests write through LocalWrite on a fixture whose parser and saved place
 * persist between writes, so a sequence can be split across calls; loops call SetUp again to start
 * each case clean. The later tests replay the same bytes through LocalWriteChar, which has no
 * shortcuts for runs or whole sequences, and require an identical result. StripAnsi is tested
 * apart, as it shares the parsing step but not the console.
 */
#include "door/ansi/local_ansi.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_state.h"
#include "tests/support/console_text.h"
#include "tests/support/status_line_layout.h"

namespace pollwick {
namespace {

using namespace std::string_literals;

using test_support::Position;
using test_support::RowText;

// A blank window at rows 1-23 under a drawn status line, in colours that a
// reset would change.
class LocalAnsiTest : public test_support::StatusLineLayout {
 protected:
  // Also called by hand inside loops, so it must undo everything a case can leave behind.
  // LocalAnsi holds a reference and cannot be assigned, hence the parser and saved place are reset
  // one by one. The attribute is set before the clear so that the blank cells take it too.
  void SetUp() override {
    StatusLineLayout::SetUp();
    local.parser = AnsiParser();
    local.saved = SavedCursor();
    console.SetAttribute(0x1E);
    console.ClearWindow();
  }

  void Write(std::string_view text) { LocalWrite(local, LineEnd::kNone, text); }

  LocalAnsi local{console};
};

// An ESC inside the parameters breaks the sequence and is shown with it, so it opens nothing: in
// "ESC [1 ESC [2J" all seven characters appear and the cursor stops at column 8. After ESC ESC,
// only the first is shown and the second still opens a sequence.
TEST_F(LocalAnsiTest, ParserShowsTextRunsSequencesAndShowsBrokenOnesAsText) {
  struct Case {
    const char* name;
    std::string input;
    std::string shown;  // row 1
    Position cursor;
    int attribute;
    ParserState state;
  };
  const Case cases[] = {
      {"plain text", "Hi", "Hi", {1, 3}, 0x1E, ParserState::kText},
      {"ESC ESC [0m: one ESC glyph, then the reset", "\x1b\x1b[0m", "\x1b", {1, 2}, 0x07, ParserState::kText},
      {"ESC x", "\x1bx", "\x1bx", {1, 3}, 0x1E, ParserState::kText},
      {"ESC [1! back to text", "\x1b[1!", "\x1b[1!", {1, 5}, 0x1E, ParserState::kText},
      {"ESC [ blank", "\x1b[ x", "\x1b[ x", {1, 5}, 0x1E, ParserState::kText},
      {"ESC inside the parameters", "\x1b[1\x1b[2J", "\x1b[1\x1b[2J", {1, 8}, 0x1E, ParserState::kText},
      {"a broken sequence goes through the console's control bytes",
       "\x1b[\t",
       "\x1b[",
       {1, 10},
       0x1E,
       ParserState::kText},
      {"ESC [?7h consumed", "\x1b[?7h", "", {1, 1}, 0x1E, ParserState::kText},
      {"unknown final letter consumed", "a\x1b[5zb", "ab", {1, 3}, 0x1E, ParserState::kText},
      {"colour then text", "\x1b[1;31mX", "X", {1, 2}, 0x1C, ParserState::kText},
      {"lone ESC waits", "a\x1b", "a", {1, 2}, 0x1E, ParserState::kEscape},
      {"ESC [ waits", "a\x1b[", "a", {1, 2}, 0x1E, ParserState::kBracket},
      {"unfinished parameters wait", "a\x1b[1;3", "a", {1, 2}, 0x1E, ParserState::kParameters},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Write(c.input);
    EXPECT_EQ(RowText(console, 1), c.shown);
    EXPECT_EQ(RowText(console, 2), "");
    EXPECT_EQ(Cursor(), c.cursor);
    EXPECT_EQ(int{console.Attribute()}, c.attribute);
    EXPECT_EQ(local.parser.state, c.state);
    // Back in plain text nothing may be held over; in the other states the pending string holds
    // the bytes received so far.
    if (c.state == ParserState::kText) {
      EXPECT_EQ(local.parser.PendingSequence, "");
    }
  }
}

TEST_F(LocalAnsiTest, SequenceSplitOverTwoWritesAtAnyPointIsStillOneCommand) {
  const std::string whole = "\x1b[1;31mHi";
  // Split 0 and the last split make one of the writes empty. In between, the second write starts
  // with the parser mid-sequence, where LocalWrite must go byte by byte.
  for (std::size_t split = 0; split <= whole.size(); ++split) {
    SCOPED_TRACE(split);
    SetUp();
    // Starting without bold makes the "1" count: 0x07 becomes 0x0F, then 0x0C. If the "1" were
    // lost, the result would be 0x04.
    console.SetAttribute(0x07);
    Write(whole.substr(0, split));
    Write(whole.substr(split));
    EXPECT_EQ(RowText(console, 1), "Hi");
    EXPECT_EQ(int{console.At(1, 1).attribute}, 0x0C);
  }
}

// StripAnsi keeps a parser of its own, so the held "1;3" survives the call and "1m" completes it
// as "1;31m".
TEST_F(LocalAnsiTest, StripAnsiBetweenTwoHalvesLeavesTheParserAlone) {
  console.SetAttribute(0x07);
  Write("\x1b[1;3");
  EXPECT_EQ(StripAnsi("\x1b[0mA\x1b[5"), "A");
  Write("1m");
  EXPECT_EQ(int{console.Attribute()}, 0x0C);
  EXPECT_EQ(RowText(console, 1), "");
}

// LocalWriteChar handles these three bytes before the parser sees them, so the pending sequence is
// untouched. For "BS then 3D" the cursor goes from column 10 to 9 and then to 6.
TEST_F(LocalAnsiTest, CrLfAndBsActInsideASequenceWhichThenCarriesOn) {
  struct Case {
    const char* name;
    std::string input;
    Position cursor;
    int attribute;
  };
  const Case cases[] = {
      {"CR then 5C", "\x1b[\r5C", {5, 6}, 0x1E},  {"CR then 2J", "\x1b[\r2J", {1, 1}, 0x1E},
      {"LF then 1m", "\x1b[\n1m", {6, 10}, 0x1E}, {"LF between parameters", "\x1b[1\n;31m", {6, 10}, 0x1C},
      {"BS then 3D", "\x1b[\b3D", {5, 6}, 0x1E},  {"BS after ESC", "\x1b\b[0m", {5, 9}, 0x07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.Locate(5, 10);
    Write(c.input);
    EXPECT_EQ(Cursor(), c.cursor);
    EXPECT_EQ(int{console.Attribute()}, c.attribute);
    // Blank rows prove that no part of the interrupted sequence was shown as text.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(RowText(console, row), "") << row;
    EXPECT_EQ(local.parser.state, ParserState::kText);
  }
}

TEST_F(LocalAnsiTest, BackspaceMovesLeftWithoutErasingExceptInTheFirstColumn) {
  Write("abc\b");
  EXPECT_EQ(Cursor(), (Position{1, 3}));
  EXPECT_EQ(RowText(console, 1), "abc");
  Write("\r\b");
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  Write("X");
  EXPECT_EQ(RowText(console, 1), "Xbc");
}

// LF alone does not return to column 1; that is the work of CR.
TEST_F(LocalAnsiTest, LineFeedOnTheBottomRowScrollsAndKeepsTheColumn) {
  Write("top");
  console.Locate(23, 40);
  Write("\n");
  EXPECT_EQ(Cursor(), (Position{23, 40}));
  EXPECT_EQ(RowText(console, 1), "");  // "top" scrolled away
  ExpectStatusRowsIntact();
}

TEST_F(LocalAnsiTest, NewlineAppendsCrLf) {
  console.Locate(3, 1);
  LocalWrite(local, LineEnd::kCrLf, "ab");
  EXPECT_EQ(Cursor(), (Position{4, 1}));
  EXPECT_EQ(RowText(console, 3), "ab");
}

// The parser passes both bytes on as text and Console::Write acts on them. The bell takes up no
// cell, so "ab" and "cd" stay adjacent.
TEST_F(LocalAnsiTest, BellRingsAndFormFeedClearsInPlainText) {
  Write("ab\acd");
  EXPECT_EQ(console.BellCount(), 1u);
  EXPECT_EQ(RowText(console, 1), "abcd");
  Write("\x0c");
  EXPECT_EQ(RowText(console, 1), "");
  EXPECT_EQ(Cursor(), (Position{1, 1}));
}

TEST_F(LocalAnsiTest, FullBottomLineThenCrLfScrollsOnce) {
  Write("first\r\n");
  // Filling column 80 only leaves a scroll owed, and CR LF must not add a second one. With two
  // scrolls the x's would end on row 21 instead of 22.
  Write("\x1b[23;1H" + std::string(80, 'x') + "\r\n");
  EXPECT_EQ(RowText(console, 22), std::string(80, 'x'));
  EXPECT_EQ(RowText(console, 23), "");
  EXPECT_EQ(RowText(console, 1), "");  // "first" went up one row, off the window
  EXPECT_EQ(Cursor(), (Position{23, 1}));

  Write("\x1b[23;80HZ");  // filling the last cell alone does not scroll
  EXPECT_EQ(RowText(console, 22), std::string(80, 'x'));
  EXPECT_EQ(console.At(23, 80).glyph, 'Z');
  ExpectStatusRowsIntact();
}

TEST_F(LocalAnsiTest, NothingTheCallerSendsReachesTheStatusRows) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  // The streams try different ways out of the window: addressing rows 24 and 25, oversized moves,
  // scrolling, wrapping 2400 characters through 1840 cells, tabs and restored places.
  const std::string streams[] = {
      "\x1b[24;1HX\x1b[25;1fX",
      "\x1b[99B\x1b[99CXY\x1b[99999B\x1b[99999C\x1b[KZ",
      lines,
      std::string(80 * 30, 'x'),
      "\x1b[23;1H\x1b[2J" + std::string(30, '\x1f') + std::string(30, '\n'),
      "\x1b[23;75H" + std::string(20, '\t') + "\x1b[u\x1b[sW",
      "\x1b[23;80H\x1b[s\x1b[0;37;44m\x1b[K\x1b[uQ\x0c\x1b[24;80H\x1b[B",
  };
  for (const auto& stream : streams) {
    SCOPED_TRACE(StripAnsi(stream).substr(0, 20));
    SetUp();
    Write(stream);
    ExpectStatusRowsIntact();
  }
}

// Art as callers are sent it, with everything the parser treats apart: colour
// and cursor sequences, saved places, erasing, broken and unfinished sequences,
// CR, LF and BS inside sequences, ESC ESC, the console's own control bytes and
// long runs of text and CP437 blocks that wrap and scroll.
std::string MixedArt() {
  const std::string pieces[] = {
      "\x1b[1;33;44m",
      "the quick brown fox jumps over the lazy dog ",
      "\xb0\xb1\xb2\xdb\xdb\xdb\xdc\xdf",
      "\x1b[5C",
      "\x1b[A",
      "\x1b[12;40H",
      "\r\n",
      "\x1b[s",
      "\x1b[u",
      "\x1b[K",
      "\x1b[2J",
      "\x1b[0m",
      "\x1b[1\r;31m",
      "\x1b[\n2D",
      "\x1b\b[7m",
      "\x1b\x1b[32m",
      "\x1b[1!",
      "\x1bx",
      "\x1b[ x",
      "\x1b[?7h",
      "\t",
      "\a",
      "\x1c\x1d\x1e\x1f",
      "\b\b",
      "\x1b[99B\x1b[99C",
      "\x0b",
      std::string(81, 'w'),
      std::string(200, '\xdb'),
  };
  std::string art;
  // A fixed seed gives the same art on each run, so a reported cut can be reproduced. The unsigned
  // arithmetic wraps by definition, and the shift by 8 skips the low bits, which repeat after few
  // steps in such a generator.
  std::uint32_t state = 11;
  for (int i = 0; i < 400; ++i) {
    state = state * 1664525u + 1013904223u;
    const std::string& piece = pieces[(state >> 8) % std::size(pieces)];
    // One clear early on only, so that the rest fills and scrolls the window.
    if (piece == "\x1b[2J" && i > 20) continue;
    art += piece;
  }
  return art + "\x1b[1;3";  // ends inside a sequence
}

TEST_F(LocalAnsiTest, TextInOnePieceOrCutAnywhereLeavesTheSameConsoleAsByteByByte) {
  const std::string art = MixedArt();
  // An ASSERT returns only from this lambda, so the first difference is reported and the calling
  // loop goes on.
  const auto expect_same = [&](const LocalAnsi& reference, const std::string& how) {
    ASSERT_EQ(test_support::ConsoleState(local.console), test_support::ConsoleState(reference.console)) << how;
    ASSERT_EQ(local.parser.state, reference.parser.state) << how;
    ASSERT_EQ(local.parser.PendingSequence, reference.parser.PendingSequence) << how;
    ASSERT_EQ(local.saved.SavedRow, reference.saved.SavedRow) << how;
    ASSERT_EQ(local.saved.SavedColumn, reference.saved.SavedColumn) << how;
  };
  // The copy is taken before anything is written, so the reference starts from the same state that
  // SetUp restores before each replay.
  const Console start = console;
  Console reference_console = start;
  LocalAnsi reference(reference_console);
  for (const char ch : art) LocalWriteChar(reference, ch);

  SetUp();
  Write(art);
  expect_same(reference, "one piece");
  // Cuts fall inside text runs, between sequences and within them, so LocalWrite enters and leaves
  // its shortcuts at each possible byte.
  for (std::size_t cut = 0; cut <= art.size(); ++cut) {
    SetUp();
    Write(std::string_view(art).substr(0, cut));
    Write(std::string_view(art).substr(cut));
    expect_same(reference, "cut at " + std::to_string(cut));
  }
  // Sizes 3 and 7 keep shifting where the eight-byte groups start, while size 1 never fills a
  // group.
  for (const std::size_t piece : {1, 3, 7, 64, 4096}) {
    SetUp();
    for (std::size_t at = 0; at < art.size(); at += piece) Write(std::string_view(art).substr(at, piece));
    expect_same(reference, "pieces of " + std::to_string(piece));
  }
}

// Long runs are looked at eight bytes at a time: every byte below a blank,
// shown or acted on, at every place in such a group.
TEST_F(LocalAnsiTest, EveryLowByteAnywhereInALongRunActsAsByteByByte) {
  const Console start = console;
  for (int low = 0; low < ' '; ++low) {
    for (std::size_t place = 0; place < 17; ++place) {
      std::string text = "\x1b[2;5H" + std::string(24, '\xb1') + "\x1b[1;31m" + std::string(9, 'k');
      // The opening sequence is six bytes, so the run of 24 covers indexes 6 to 29 and the low
      // byte lands on 8 to 24. Those 17 places cover each offset in a group of eight at least
      // twice. The nine k's behind it show whether parsing and colour recover.
      text[8 + place] = static_cast<char>(low);
      Console reference_console = start;
      LocalAnsi reference(reference_console);
      for (const char ch : text) LocalWriteChar(reference, ch);
      SetUp();
      Write(text);
      ASSERT_EQ(test_support::ConsoleState(console), test_support::ConsoleState(reference_console))
          << "byte " << low << " at " << place;
    }
  }
}

TEST(StripAnsi, RemovesSequencesByTheInterpretersGrammar) {
  struct Case {
    std::string text;
    std::string stripped;
  };
  // Here CR goes through the parser like any other byte and breaks a sequence, whereas
  // LocalWriteChar would act on it and carry on. The s suffix on the last case keeps its zero
  // bytes, at which a plain C string would end.
  const Case cases[] = {
      {"\x1b[1;37;40mHi", "Hi"},
      {"A\x1b[1", "A"},  // unfinished at the end: dropped
      {"A\x1b[", "A"},
      {"A\x1b", "A"},
      {"\x1bZ", "\x1bZ"},
      {"\x1b\x1b[0mx", "\x1bx"},
      {"\x1b[?7hX", "X"},
      {"a\x1b[5zb", "ab"},
      {"\x1b[\r2J", "\x1b[\r2J"},  // CR breaks a sequence here
      {"\x1b[1\x1b[2J", "\x1b[1\x1b[2J"},
      {"a\rb\n\bc\a\t", "a\rb\n\bc\a\t"},
      {"Press \x1b[1;33;44many\x1b[0;37;40m key", "Press any key"},
      {"", ""},
      {"\0\x1b[0m\0"s, "\0\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(StripAnsi(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace pollwick
