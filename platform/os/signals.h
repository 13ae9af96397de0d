// SIGHUP, SIGTERM and SIGINT end the run in order: the handler only notes the
// signal and wakes the waiting loop through a pipe; the door ends at its next
// poll or output. SIGWINCH (the terminal's size changed) wakes it the same way
// but ends nothing.
#pragma once

namespace pollwick {

void InstallSignalHandlers();
// The ending signal received, or 0.
int PendingSignal();
// True once after each SIGWINCH (several in a row count as one).
bool TakeResizeNotice();
// Read end of the wake-up pipe, or -1 before InstallSignalHandlers.
int SignalWakeDescriptor();
// Empties the wake-up pipe once its wake has been seen, so the next poll()
// waits again.
void DrainSignalWake();

}  // namespace pollwick
