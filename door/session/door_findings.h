// The start-up's findings as a run acts on them: a note goes to the sysop's
// channel, a fault ends the run as the fatal error it names.
#pragma once

#include <string>

#include "platform/base/fatal_error.h"
#include "platform/base/findings.h"
#include "platform/platform.h"

namespace pollwick {

class DoorFindings final : public Findings {
 public:
  explicit DoorFindings(Platform& platform) : platform_(platform) {}
  void Report(Mark mark, const std::string& text) override {
    if (mark == Mark::kNote) platform_.NoteForSysop(text);
    if (mark == Mark::kFault) throw DoorFailure(text);
  }

 private:
  Platform& platform_;
};

}  // namespace pollwick
