// pollwick --check's printed report.
#include "booth/tools/check_printout.h"

#include <cstdlib>

#include "platform/base/control_bytes.h"
#include "platform/base/cp437.h"

namespace pollwick {

namespace {

// Each word fills five columns, the length of "fault", so the texts printed after them line up.
const char* MarkWord(Mark mark) {
  switch (mark) {
    case Mark::kOk:
      return "ok   ";
    case Mark::kNote:
      return "note ";
    case Mark::kFault:
      return "fault";
  }
  return "";
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The first of LC_ALL, LC_CTYPE and LANG that is set decides, as for any
// program the sysop runs.
bool TerminalTakesUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (value == nullptr || *value == '\0') continue;
    const std::string text(value);
    // The first variable with a value settles it even when the answer is no: LC_ALL=C with
    // LANG=en_US.UTF-8 gives false.
    return text.find("UTF-8") != std::string::npos || text.find("utf8") != std::string::npos ||
           text.find("utf-8") != std::string::npos || text.find("UTF8") != std::string::npos;
  }
  return false;
}

}  // namespace

// Bytes below 128 pass unchanged, control bytes too; quoting is left to QuotedForTerminal when the
// line is printed.
std::string ShownText(std::string_view cp437) {
  if (!TerminalTakesUtf8()) return std::string(cp437);
  std::string out;
  for (const char ch : cp437) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 128) {
      out += Cp437ToUtf8(byte);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string QuotedForTerminal(std::string_view text) {
  if (!TerminalTakesUtf8()) return QuotedForSysop(text);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const int more = Utf8ContinuationCount(byte);
    // The length is tested before the loop reads ahead: C3 A9 at the end of the text fits (0 + 1 <
    // 2), while a lone C3 does not (0 + 1 < 1) and is quoted.
    bool whole = more > 0 && at + static_cast<std::size_t>(more) < text.size();
    for (int i = 1; whole && i <= more; ++i) whole = IsUtf8Continuation(static_cast<unsigned char>(text[at + i]));
    const std::size_t length = whole ? static_cast<std::size_t>(more) + 1 : 1;
    // A byte that starts no whole character is quoted alone and the walk moves on by one, so the
    // bytes after a broken start are judged afresh.
    out += whole ? std::string(text.substr(at, length)) : QuotedForSysop(text.substr(at, 1));
    at += length;
  }
  return out;
}

// The first fault is itself counted and printed, as stopped_ is tested before it is set; later
// findings are neither until StartConfiguration clears it.
void CheckReport::Report(Mark mark, const std::string& text) {
  if (stopped_) return;
  if (mark == Mark::kFault) {
    ++faults_;
    stopped_ = true;
  }
  if (mark == Mark::kNote) ++notes_;
  std::fprintf(out_, "  %s %s\n", MarkWord(mark), QuotedForTerminal(text).c_str());
}

void CheckReport::Section(const std::string& title) {
  if (!stopped_) std::fprintf(out_, "%s\n", QuotedForTerminal(title).c_str());
}

// Does not look at stopped_, so the totals are printed after a fault too, as "1 fault, 0 notes".
void CheckReport::Close() {
  std::fprintf(out_, "%s, %s\n", Counted(faults_, "fault", "faults").c_str(), Counted(notes_, "note", "notes").c_str());
  std::fflush(out_);
}

}  // namespace pollwick
