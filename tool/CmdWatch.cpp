// kelvo watch: prints each device change the registry hears, as it happens, until Ctrl-C. It
// waits on the library's notice descriptor, which wakes it for every change.
#include <errno.h>
#include <kelvo/FString.h>
#include <kelvo/FSystem.h>
#include <kelvo/Host.h>
#include <kelvo/VInfo.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "Commands.h"
#include "Format.h"
#include "Interrupt.h"

namespace KelvoTool {

namespace {

// The stream the registry callback prints to while a watch runs.
std::FILE* g_out = nullptr;

const char* EventName(int event) {
  switch (event) {
    case Kelvo::kEventNewVolume:
      return "new-volume";
    case Kelvo::kEventRemoveVolume:
      return "remove-volume";
    case Kelvo::kEventNewMedia:
      return "new-media";
    case Kelvo::kEventRemoveMedia:
      return "remove-media";
  }
  return "event";
}

std::string OrDash(const char* text) {
  return text != nullptr && text[0] != '\0' ? Printable(text) : "-";
}

// One line per event: "new-media D: DRUX_D "DEMO DISC" cd-rom".
void PrintEvent(int event, const char* longName, const char* shortName,
                Kelvo::DriveType mediaType) {
  if (g_out == nullptr) return;
  // The callback is given names, not the letter: the record holding the short name has it.
  const Kelvo::VInfo* record =
      shortName != nullptr ? Kelvo::FString::GetFileSystem()->FindDrive(shortName) : nullptr;
  const char letter = record != nullptr ? char('A' + record->DriveNumber()) : '?';
  const std::string longText = longName != nullptr && longName[0] != '\0'
                                   ? "\"" + Printable(longName) + "\""
                                   : std::string("-");
  std::fprintf(g_out, "%s %c: %s %s %s\n", EventName(event), letter, OrDash(shortName).c_str(),
               longText.c_str(), DriveTypeName(mediaType));
  // Each line goes out at once, also into a pipe.
  std::fflush(g_out);
}

// Said once on the error stream before the first event: a watch that prints nothing until
// something happens must not look like one that hangs, least of all with no CD-ROM drive.
void SayWhatIsWatched(Session& session, Kelvo::FSystem& registry) {
  std::string drives;
  for (int slot = 0; slot < 26; ++slot) {
    const Kelvo::VInfo* record = registry.GetVolumeInfo(slot);
    if (record != nullptr && record->IsCD())
      drives += std::string(drives.empty() ? "" : " ") + char('A' + slot) + ":";
  }
  std::fprintf(session.Err(),
               "kelvo: watching every drive letter for volumes and media that come or go, until "
               "Ctrl-C; CD-ROM drives now: %s\n",
               drives.empty() ? "none" : drives.c_str());
  std::fflush(session.Err());
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kWatchCommand, args, 0, 0, &status)) return status;
  Kelvo::FSystem* registry = Kelvo::FString::GetFileSystem();
  g_out = session.Out();
  if (!registry->InstallCallback(&PrintEvent)) {
    g_out = nullptr;
    session.Fail("cannot watch the drives");
    return session.Status();
  }
  // The stop signals stay blocked but while waiting, so one that comes between the look at the
  // flag and the wait ends the wait rather than being missed until the next change.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  AddStopSignals(&interrupt);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &interrupt, &before);
  sigset_t waiting = before;
  RemoveStopSignals(&waiting);
  SayWhatIsWatched(session, *registry);
  Kelvo::Host::DispatchDeviceChanges();  // what waits already
  while (!Interrupted()) {
    const int fd = Kelvo::Host::NotifyFd();
    if (fd < 0) {
      session.Fail("cannot wait for device changes", Kelvo::Host::LastError());
      break;
    }
    struct pollfd entry = {fd, POLLIN, 0};
    if (ppoll(&entry, 1, nullptr, &waiting) < 0 && errno != EINTR) {
      session.Fail("cannot wait for device changes");
      break;
    }
    Kelvo::Host::DispatchDeviceChanges();
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  registry->RemoveCallback(&PrintEvent);
  g_out = nullptr;
  // Ctrl-C is how a watch ends: it is no failure.
  return session.Status();
}

}  // namespace

extern const CommandInfo kWatchCommand = {
    "watch",
    "print drive and media changes as they happen, until Ctrl-C",
    "kelvo watch",
    "Prints one line for each volume or medium that comes or goes, as the registry\n"
    "hears of it: the event (new-volume, remove-volume, new-media, remove-media), the\n"
    "drive letter, the short and the long name and the media type. Discs put into or\n"
    "taken out of optical drives, and drives plugged in or out, are seen as they\n"
    "happen. Says once on the error stream what it watches. Runs until interrupted\n"
    "(Ctrl-C), which ends it with status 0.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
