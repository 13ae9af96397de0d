// The local ANSI interpreter: every byte the caller is sent passes through here
// on its way to the console model, so the sysop's screen shows what an ANSI
// terminal shows. Parser state lives for the whole run, so a sequence split
// over two writes is still recognised.
#pragma once

#include <string>
#include <string_view>

#include "door/ansi/ansi_execute.h"
#include "door/text/line_end.h"
#include "platform/screen/console.h"

namespace pollwick {

enum class ParserState { kText, kEscape, kBracket, kParameters };

struct AnsiParser {
  ParserState state = ParserState::kText;
  std::string PendingSequence;
};

struct LocalAnsi {
  explicit LocalAnsi(Console& c) : console(c) {}
  Console& console;
  AnsiParser parser;
  SavedCursor saved;
};

void LocalWrite(LocalAnsi& local, LineEnd end, std::string_view text);
void LocalWriteChar(LocalAnsi& local, char ch);
// Removes sequences by the interpreter's grammar; an unfinished one at the end
// is dropped.
std::string StripAnsi(std::string_view text);

}  // namespace pollwick
