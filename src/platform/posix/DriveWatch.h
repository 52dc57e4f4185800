// How the drive table hears of optical drives and discs that come and go by hand: udev's
// monitor where its daemon runs, else a question to each drive at most once a second while the
// application dispatches. Its descriptor is the one NotifyFd hands out.
#pragma once

#include <memory>

#include "platform/posix/MediaPoll.h"
#include "platform/posix/UdevDevices.h"
#include "platform/posix/UdevEvent.h"

namespace Kelvo {
namespace Platform {

class DriveWatch {
 public:
  // The process's watch, started before the drive table looks for drives, so that none
  // plugged in meanwhile is missed.
  static DriveWatch& Instance();

  // Reads the libudev table in use now: with a running daemon the monitor is opened.
  DriveWatch();
  ~DriveWatch();
  DriveWatch(const DriveWatch&) = delete;
  DriveWatch& operator=(const DriveWatch&) = delete;

  const UdevContext& Udev() const { return m_udev; }
  // Whether udev's monitor tells of the changes (else the drives are asked).
  bool Monitoring() const { return m_monitor != nullptr && m_monitor->Fd() >= 0; }

  // An epoll set that is readable while notices wait, while udev's events wait, and (asking
  // the drives) when a question is due; made on first call. Without epoll, the notice queue's
  // own descriptor. -1 when neither can be made.
  int Fd();
  // Runs before each dispatch: the monitor's waiting events, or the drives' answers when a
  // question is due, become notices and changes of the drive table.
  void Gather();
  // One translated event applied to the drive table, with its notices.
  void Apply(const DriveChange& change);

 private:
  // Asks every optical drive of the table whether it holds a disc.
  void AskDrives();
  // Arms the timer for the next question while optical drives are asked; disarms it otherwise.
  void SyncTimer();

  UdevContext m_udev;
  std::unique_ptr<UdevMonitor> m_monitor;
  MediaPoll m_poll;
  int m_epoll = -2;  // -2: not made yet
  int m_timer = -1;
  bool m_timerArmed = false;
};

}  // namespace Platform
}  // namespace Kelvo
