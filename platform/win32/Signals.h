// Termination signals (SIGTERM, SIGINT) as a request to close, for the message pump.
#pragma once

namespace platform {

// From now on SIGTERM and SIGINT no longer end the process at once: each is noted, and the next
// PeekMessageW turns the note into WM_CLOSE for the window (WM_QUIT when there is none), so the
// program ends as when its window is closed. A second signal before that ends it at once.
void CloseOnTerminationSignals();

// True once for each noted signal (the message pump asks).
bool TakeTerminationRequest();

// Whether a signal is noted and not yet taken, leaving it noted: a start-up that reads large
// files asks between them and ends there.
bool IsTerminationRequested();

}  // namespace platform
