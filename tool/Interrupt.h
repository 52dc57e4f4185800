// Ctrl-C for the tool: SIGINT, and the termination signals SIGTERM and SIGHUP with it, only
// raise a flag, which long operations read between files or pieces, so the work stops cleanly
// and every file the library writes is whole or absent.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace KelvoTool {

// Catches the stop signals from now on (restarting interrupted system calls).
void CatchInterrupt();
// Whether a stop signal arrived (or SetInterrupted raised the flag).
bool Interrupted();
void SetInterrupted(bool raised);

#ifndef _WIN32
// Adds the stop signals to `set` or removes them from it, for code that blocks them around a
// wait.
void AddStopSignals(sigset_t* set);
void RemoveStopSignals(sigset_t* set);
#endif

}  // namespace KelvoTool
