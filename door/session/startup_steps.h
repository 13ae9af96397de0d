// The kit's start-up, step by step, in the one order the door's run takes
// the steps and pollwick --check reports them: both walk this list, each
// with a case for every step, so a step added here is added to both and the
// two cannot come to disagree on the order.
#pragma once

#include <array>

namespace pollwick {

enum class StartupStep {
  kConfigFile,   // the configuration file named on the command line
  kDropFile,     // lines 1-4, then /L, local mode or the BBS drop file
  kTimeLimit,    // the caller's minutes
  kCallerLine,   // the line the drop file names, opened
  kFirstScreen,  // the caller's colours reset and the screen cleared
};

inline constexpr std::array kStartupSteps{StartupStep::kConfigFile, StartupStep::kDropFile, StartupStep::kTimeLimit,
                                          StartupStep::kCallerLine, StartupStep::kFirstScreen};

}  // namespace pollwick
