// The interrupt flag. The handler does nothing but store it: everything else happens at the
// next point where the work may stop. POSIX catches SIGINT with sigaction; Windows has the C
// run time's signal(), which its console's Ctrl-C reaches.
#include "Interrupt.h"

#include <signal.h>

#include <cstring>

namespace KelvoTool {

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
#ifdef _WIN32
  // The run time puts the default action back before each call.
  signal(SIGINT, OnInterrupt);
#endif
}

}  // namespace

void CatchInterrupt() {
#ifdef _WIN32
  signal(SIGINT, OnInterrupt);
#else
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
#endif
}

bool Interrupted() { return g_interrupted != 0; }

void SetInterrupted(bool raised) { g_interrupted = raised ? 1 : 0; }

}  // namespace KelvoTool
