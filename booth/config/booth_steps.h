// The booth's start-up, in the one order the door's run takes it and
// pollwick --check reports it: both walk this list with a case for every
// step, so a step added here is added to both. The kit's own steps, inside
// kDoorStartup, are door/session/startup_steps.h.
#pragma once

#include <array>

namespace pollwick {

enum class BoothStep {
  kReadPolls,    // a booth's every poll read, its own faults found, before any line is opened
  kDoorStartup,  // the kit's start-up from the first configuration file
  kSetUpNotes,   // the ignored words and the polls' notes, once no line for the sysop can reach the caller
  kBallot,       // the poll's lines, files and screens, then the ballot; or the booth's menu
};

inline constexpr std::array kBoothSteps{BoothStep::kReadPolls, BoothStep::kDoorStartup, BoothStep::kSetUpNotes,
                                        BoothStep::kBallot};

}  // namespace pollwick
