// Findings where no door runs (the report rebuild): a note is a line on the
// sysop's channel, a fault the DoorFailure that ends the work.
#pragma once

#include <string>

#include "platform/base/fatal_error.h"
#include "platform/base/findings.h"
#include "platform/os/sysop_channel.h"

namespace pollwick {

class SysopFindings final : public Findings {
 public:
  void Report(Mark mark, const std::string& text) override {
    if (mark == Mark::kNote) TellSysop(text);
    if (mark == Mark::kFault) throw DoorFailure(text);
  }
};

}  // namespace pollwick
