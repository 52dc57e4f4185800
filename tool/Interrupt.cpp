// The interrupt flag. The handler does nothing but store it: everything else happens at the
// next point where the work may stop. POSIX catches SIGINT, SIGTERM and SIGHUP with sigaction
// (a killed terminal or a system going down stops a run as Ctrl-C does); Windows has the C run
// time's signal(), which its console's Ctrl-C and Ctrl-Break reach.
#include "Interrupt.h"

#include <signal.h>

#include <cstring>

namespace KelvoTool {

namespace {

volatile sig_atomic_t g_interrupted = 0;

#ifdef _WIN32
const int kStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

void OnInterrupt(int number) {
  g_interrupted = 1;
#ifdef _WIN32
  // The run time puts the default action back before each call.
  signal(number, OnInterrupt);
#else
  (void)number;
#endif
}

}  // namespace

void CatchInterrupt() {
  for (const int number : kStopSignals) {
#ifdef _WIN32
    signal(number, OnInterrupt);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
#endif
  }
}

bool Interrupted() { return g_interrupted != 0; }

void SetInterrupted(bool raised) { g_interrupted = raised ? 1 : 0; }

#ifndef _WIN32
void AddStopSignals(sigset_t* set) {
  for (const int number : kStopSignals) sigaddset(set, number);
}

void RemoveStopSignals(sigset_t* set) {
  for (const int number : kStopSignals) sigdelset(set, number);
}
#endif

}  // namespace KelvoTool
