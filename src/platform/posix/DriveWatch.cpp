// The watch over optical drives: udev's events or the paced questions, turned into drive-table
// changes and notices, and the epoll set behind NotifyFd.
#include "platform/posix/DriveWatch.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>

#include <cstdint>

#include "platform/HostDrives.h"
#include "platform/OS.h"
#include "platform/posix/DriveTable.h"
#include "platform/posix/NoticeQueue.h"
#include "platform/posix/OpticalDiscovery.h"
#include "platform/posix/OpticalDrive.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// The drive number of the optical drive `device`, or -1.
int DriveOfDevice(const DriveTable& table, const std::string& device) {
  for (int n = 0; n < kDriveCount; ++n) {
    const DriveSlot& slot = table.Slot(n);
    if (slot.kind == SlotKind::CDDrive && !slot.device.empty() && slot.device == device) return n;
  }
  return -1;
}

bool AnyOpticalDrive(const DriveTable& table) {
  for (int n = 0; n < kDriveCount; ++n) {
    if (table.Slot(n).kind == SlotKind::CDDrive && !table.Slot(n).device.empty()) return true;
  }
  return false;
}

bool Watch(int epoll, int fd) {
  struct epoll_event event {};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return Sys::Calls().epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

DriveWatch& DriveWatch::Instance() {
  static DriveWatch watch;
  return watch;
}

DriveWatch::DriveWatch() {
  if (m_udev.DaemonActive()) {
    m_monitor = std::make_unique<UdevMonitor>(m_udev);
    if (m_monitor->Fd() < 0) m_monitor.reset();
  }
}

DriveWatch::~DriveWatch() {
  if (m_timer >= 0) Sys::Calls().close(m_timer);
  if (m_epoll >= 0) Sys::Calls().close(m_epoll);
}

int DriveWatch::Fd() {
  const int notices = NoticeQueue::Instance().Fd();
  if (m_epoll == -2) {
    const Sys::Table& sys = Sys::Calls();
    m_epoll = sys.epoll_create1(EPOLL_CLOEXEC);
    // A set that cannot hold the queue would never be readable: the queue's own descriptor
    // then stands alone.
    if (m_epoll >= 0 && (notices < 0 || !Watch(m_epoll, notices))) {
      sys.close(m_epoll);
      m_epoll = -1;
    }
    if (m_epoll >= 0 && Monitoring()) Watch(m_epoll, m_monitor->Fd());
    if (m_epoll >= 0 && !Monitoring()) {
      m_timer = sys.timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
      if (m_timer >= 0 && !Watch(m_epoll, m_timer)) {
        sys.close(m_timer);
        m_timer = -1;
      }
    }
  }
  SyncTimer();
  return m_epoll >= 0 ? m_epoll : notices;
}

void DriveWatch::Gather() {
  if (m_timer >= 0) {
    uint64_t expirations = 0;
    // Reading the timer makes it unreadable until it fires again; unfired, it answers EAGAIN.
    Sys::Calls().read(m_timer, &expirations, sizeof expirations);
  }
  if (Monitoring()) {
    UdevProperties event;
    while (m_monitor->Receive(&event)) Apply(TranslateUdevEvent(event));
  } else if (m_poll.Due()) {
    AskDrives();
  }
  SyncTimer();
}

void DriveWatch::AskDrives() {
  DriveTable& table = DriveTable::Instance();
  for (int drive = 0; drive < kDriveCount; ++drive) {
    const DriveSlot& slot = table.Slot(drive);
    if (slot.kind != SlotKind::CDDrive || slot.device.empty()) continue;
    const bool present = OpticalDiscPresent(slot.device);
    if (present == slot.devicePresent) continue;
    Announce(present ? OS::kDbtDeviceArrival : OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
    table.SetDevicePresent(drive, present);
  }
}

void DriveWatch::Apply(const DriveChange& change) {
  DriveTable& table = DriveTable::Instance();
  const int drive = DriveOfDevice(table, change.device);
  switch (change.kind) {
    case DriveChangeKind::kNone:
      return;
    case DriveChangeKind::kMediaArrived:
    case DriveChangeKind::kMediaRemoved: {
      if (drive < 0) return;
      const bool arrived = change.kind == DriveChangeKind::kMediaArrived;
      // A disc seen arriving in a drive that held one is another disc: the old one went.
      if (table.Slot(drive).devicePresent) {
        Announce(OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
        table.SetDevicePresent(drive, false);
      }
      if (arrived) {
        Announce(OS::kDbtDeviceArrival, drive, kFlagMedia);
        table.SetDevicePresent(drive, true);
      }
      return;
    }
    case DriveChangeKind::kDriveAdded: {
      if (drive >= 0 || !UsableDeviceNode(change.device)) return;
      const int free = table.FreeSlotFromD();
      if (free < 0) return;
      DriveSlot slot = CDDriveSlot(change.device);
      Announce(OS::kDbtDeviceArrival, free, 0);
      table.Put(free, std::move(slot));
      return;
    }
    case DriveChangeKind::kDriveRemoved:
      if (drive < 0) return;
      Announce(OS::kDbtDeviceRemoveComplete, drive, 0);
      table.Clear(drive);
      return;
  }
}

void DriveWatch::SyncTimer() {
  if (m_timer < 0) return;
  const bool wanted = AnyOpticalDrive(DriveTable::Instance());
  if (!wanted && !m_timerArmed) return;
  struct itimerspec when {};
  if (wanted) {
    // Never 0, which would disarm it: a question due now fires at once.
    const int64_t wait = m_poll.NanosUntilDue() > 0 ? m_poll.NanosUntilDue() : 1;
    when.it_value.tv_sec = time_t(wait / MediaPoll::kIntervalNs);
    when.it_value.tv_nsec = long(wait % MediaPoll::kIntervalNs);
  }
  if (Sys::Calls().timerfd_settime(m_timer, 0, &when, nullptr) == 0) m_timerArmed = wanted;
}

}  // namespace Platform
}  // namespace Kelvo
