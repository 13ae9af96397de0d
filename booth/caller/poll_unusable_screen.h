// The caller's last screen when a fault found before the ballot ends the run
// with the failure code: the file safety and permission checks, a journal
// the door will not settle, a damaged lock file, and every other fault of the
// poll's files that the door meets before the caller has chosen. Each of
// them ends the run through BeforeTheBallot, so the caller is told the same
// in every case instead of meeting a blank screen and a hang-up. The faults
// of the configuration itself keep the error reporter (setup_fault_screen).
#pragma once

#include <string>
#include <utility>

#include "platform/base/fatal_error.h"

namespace pollwick {

struct Door;

inline constexpr const char* kPollUnusableMessage = "This poll cannot be used just now. Please tell the sysop.";

// The failure once the caller has been told: it ends the run as any
// DoorFailure does (the failure code, its line for the sysop), and no outer
// BeforeTheBallot tells the caller again.
class PollUnusable : public DoorFailure {
 public:
  using DoorFailure::DoorFailure;
};

// Sends ESC[0m (to an ANSI caller), CR LF, the message and CR LF; pauses 2 s
// when the line took every byte at once (a stalled line does not hold the
// end); then throws PollUnusable with the failure's line. A hang-up or a
// signal meanwhile ends the run as they do, the sysop still told the fault.
[[noreturn]] void EndWithPollUnusable(Door& door, const DoorFailure& failure);

// Runs the steps before a ballot; a DoorFailure from them ends the run
// through EndWithPollUnusable.
template <typename Steps>
decltype(auto) BeforeTheBallot(Door& door, Steps&& steps) {
  try {
    return std::forward<Steps>(steps)();
  } catch (const PollUnusable&) {
    throw;
  } catch (const DoorFailure& failure) {
    EndWithPollUnusable(door, failure);
  }
}

}  // namespace pollwick
