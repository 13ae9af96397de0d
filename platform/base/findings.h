// What a check of the door's set-up finds, one line each, told to a sink: the
// door's start-up turns a fault into its fatal error and a note into a line
// for the sysop, and pollwick --check prints every line. Both run the same
// checks, so a run and a check never disagree.
#pragma once

#include <string>

namespace pollwick {

enum class Mark {
  kOk,     // as it should be, or what the door will take
  kNote,   // the door runs, and tells the sysop
  kFault,  // the door stops here
};

// How a check may treat the poll's files: as the door's start-up does, or
// without changing anything (no rollback, no file created or deleted).
enum class CheckMode { kRun, kReadOnly };

class Findings {
 public:
  virtual ~Findings() = default;
  virtual void Report(Mark mark, const std::string& text) = 0;
  // A new part of the report ("drop file", "caller's line"); nothing for the door.
  virtual void Section(const std::string& title) { static_cast<void>(title); }

  void Ok(const std::string& text) { Report(Mark::kOk, text); }
  void Note(const std::string& text) { Report(Mark::kNote, text); }
  void Fault(const std::string& text) { Report(Mark::kFault, text); }
};

}  // namespace pollwick
