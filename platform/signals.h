// SIGHUP, SIGTERM and SIGINT end the run in order: the handler only notes the
// signal and wakes the waiting loop through a pipe; the door ends at its next
// poll or output.
#pragma once

namespace pollwick {

void InstallSignalHandlers();
// The signal received, or 0.
int PendingSignal();
// Read end of the wake-up pipe, or -1 before InstallSignalHandlers.
int SignalWakeDescriptor();

}  // namespace pollwick
