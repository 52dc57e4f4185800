// Ctrl-C for the tool: SIGINT only raises a flag, which long operations read between files, so
// the work stops cleanly and every file the library writes is whole or absent.
#pragma once

namespace KelvoTool {

// Catches SIGINT from now on (restarting interrupted system calls).
void CatchInterrupt();
// Whether SIGINT arrived (or SetInterrupted raised the flag).
bool Interrupted();
void SetInterrupted(bool raised);

}  // namespace KelvoTool
