// Optical drives found and watched through udev, with udev played by the test (FakeUdev.h):
// the drives found at load and their order, the monitor's events turned into drive-table
// changes and notices, the descriptor that covers both, and the paced questions without udev.
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FakeUdev.h"
#include "TestReceiver.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "platform/posix/DriveTable.h"
#include "platform/posix/DriveWatch.h"
#include "platform/posix/NoticeQueue.h"
#include "platform/posix/OpticalDiscovery.h"
#include "sampler/CDInterfaceLoader.h"
#include "support/DiscImages.h"
#include "support/DriveLetters.h"
#include "support/FakeOpticalDrive.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace Platform {
namespace {

using KelvoTest::FakeUdev;
using KelvoTest::SyscallPatch;

// Device nodes the test pretends are block devices; every other path is looked up for real.
std::set<std::string>& BlockNodes() {
  static std::set<std::string> nodes;
  return nodes;
}

int FakeStat(int dirfd, const char* path, struct stat* out, int flags) {
  if (BlockNodes().count(path) != 0) {
    *out = {};
    out->st_mode = S_IFBLK | 0660;
    return 0;
  }
  return Sys::RealCalls().fstatat(dirfd, path, out, flags);
}

class DriveWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { BlockNodes() = {"/dev/sr0", "/dev/sr2", "/dev/sr5", "/dev/sr10"}; }

  FakeUdev udev;
  SyscallPatch<&Sys::Table::fstatat> statPatch{&FakeStat};
};

KelvoTest::UdevProperties Disk(const std::string& node, const std::string& devtype = "disk") {
  return {{"SUBSYSTEM", "block"}, {"DEVTYPE", devtype}, {"DEVNAME", node}, {"ID_CDROM", "1"}};
}

TEST_F(DriveWatchTest, FindsDrivesThroughUdevOrTheKernelsNodes) {
  const std::vector<std::string> kernelNodes = {"/dev/sr0", "/dev/sr2", "/dev/sr5", "/dev/sr10"};
  struct Case {
    const char* what;
    bool complete;  // libudev is there
    bool active;    // its daemon runs
    bool listed;    // its database names drives
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"udev's drives, by node", true, true, true, {"/dev/sr0", "/dev/sr2", "/dev/sr10"}},
      {"no daemon: the kernel's nodes", true, false, true, kernelNodes},
      {"a daemon that names no drive", true, true, false, kernelNodes},
      {"a build without libudev", false, true, true, kernelNodes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeUdev fake;
    fake.SetDaemonActive(c.active);
    if (c.listed) {
      // Listed out of order; a partition, a node that is no block device, and a drive listed
      // twice are left out.
      fake.AddListed("/sys/block/sr10", Disk("/dev/sr10"));
      fake.AddListed("/sys/block/sr0", Disk("/dev/sr0"));
      fake.AddListed("/sys/block/sr0/sr0p1", Disk("/dev/sr0p1", "partition"));
      fake.AddListed("/sys/block/sr4", Disk("/dev/sr4"));
      fake.AddListed("/sys/block/sr2", Disk("sr2"));  // the kernel's own name
      fake.AddListed("/sys/block/sr2/again", Disk("/dev/sr2"));
    }
    if (!c.complete) Udev::Calls().udev_enumerate_new = nullptr;
    {
      const UdevContext context;
      EXPECT_EQ(FindOpticalDrives(context), c.expected);
    }
    EXPECT_EQ(fake.Alive(), 0) << "udev objects left unreleased";
  }
}

TEST(DeviceNodeOrderTest, NumbersCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  const Case cases[] = {
      {"/dev/sr2", "/dev/sr10", true},  {"/dev/sr10", "/dev/sr2", false},
      {"/dev/sr0", "/dev/sr0", false},  {"/dev/sr0", "/dev/sr1", true},
      {"/dev/scd0", "/dev/sr0", true},  {"/dev/sr", "/dev/sr0", true},
      {"/dev/sr01", "/dev/sr1", true},  {"/dev/sr1", "/dev/sr01", false},
      {"/dev/sr9x", "/dev/sr10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(DeviceNodeBefore(c.a, c.b), c.before);
  }
}

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

KelvoTest::UdevProperties Event(const char* action, const char* node, const char* mediaChange,
                                const char* media) {
  KelvoTest::UdevProperties event = Disk(node);
  event["ACTION"] = action;
  if (mediaChange[0] != '\0') event["DISK_MEDIA_CHANGE"] = mediaChange;
  if (media[0] != '\0') event["ID_CDROM_MEDIA"] = media;
  return event;
}

// A drive plugged in, discs in and out, a disc swapped for another, the drive unplugged: each
// event reaches the descriptor, and the next gathering turns it into notices and the table.
TEST_F(DriveWatchTest, MonitorEventsBecomeNoticesForTheDrivesLetter) {
  udev.SetDaemonActive(true);
  DriveWatch watch;
  ASSERT_TRUE(watch.Monitoring());
  EXPECT_TRUE(udev.MonitorFiltered());
  KelvoTest::TestReceiver receiver;
  const char letter = KelvoTest::FreeLetter();
  ASSERT_NE(letter, '\0');
  const int drive = letter - 'A';
  const int fd = watch.Fd();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(Readable(fd));

  constexpr unsigned kArrival = OS::kDbtDeviceArrival;
  constexpr unsigned kRemoval = OS::kDbtDeviceRemoveComplete;
  struct Notice {
    unsigned event;
    uint16_t flags;  // 1: a medium
  };
  struct Step {
    const char* what;
    KelvoTest::UdevProperties event;
    std::vector<Notice> notices;
    bool isDrive;  // the letter holds the drive afterwards
    bool hasDisc;
  };
  const Step steps[] = {
      {"drive plugged in", Event("add", "/dev/sr5", "", ""), {{kArrival, 0}}, true, false},
      {"the same drive again", Event("add", "/dev/sr5", "", ""), {}, true, false},
      {"disc in", Event("change", "/dev/sr5", "1", "1"), {{kArrival, 1}}, true, true},
      {"another disc",
       Event("change", "/dev/sr5", "1", "1"),
       {{kRemoval, 1}, {kArrival, 1}},
       true,
       true},
      {"no media change", Event("change", "/dev/sr5", "", "1"), {}, true, true},
      {"another drive's disc", Event("change", "/dev/sr0", "1", "1"), {}, true, true},
      {"disc out", Event("change", "/dev/sr5", "1", "0"), {{kRemoval, 1}}, true, false},
      {"out again", Event("change", "/dev/sr5", "1", ""), {}, true, false},
      {"a node that is no block device", Event("add", "/dev/sr4", "", ""), {}, true, false},
      {"drive unplugged", Event("remove", "/dev/sr5", "", ""), {{kRemoval, 0}}, false, false},
  };
  unsigned generation = OS::DriveTableDiscSlots()->Generation(drive);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    receiver.received.clear();
    udev.Send(step.event);
    EXPECT_TRUE(Readable(fd));
    watch.Gather();
    EXPECT_EQ(NoticeQueue::Instance().Dispatch(), int(step.notices.size()));
    EXPECT_FALSE(Readable(fd));
    ASSERT_EQ(receiver.received.size(), step.notices.size());
    for (size_t i = 0; i < step.notices.size(); ++i) {
      EXPECT_EQ(receiver.received[i].event, step.notices[i].event);
      EXPECT_EQ(receiver.received[i].unitMask, 1u << drive);
      EXPECT_EQ(receiver.received[i].flags, step.notices[i].flags);
    }
    DiscSlot slot;
    ASSERT_TRUE(OS::DriveTableDiscSlots()->Describe(drive, &slot));
    EXPECT_EQ(slot.isCDDrive, step.isDrive);
    EXPECT_EQ(slot.hasDisc, step.hasDisc);
    if (step.isDrive) {
      EXPECT_STREQ(slot.source, "/dev/sr5");
    }
    // The CD access module reopens the drive, its cache dropped, whenever this moves on.
    const unsigned now = OS::DriveTableDiscSlots()->Generation(drive);
    EXPECT_EQ(now != generation, !step.notices.empty());
    generation = now;
  }
}

// A disc swapped for another in a drive: the CD access module's next read comes from the new
// disc, not from its cache.
TEST_F(DriveWatchTest, AMediaChangeDropsTheModulesCache) {
  ASSERT_NE(CDIL.m_cd, nullptr) << "the CD access module is not loaded";
  using KelvoTest::FakeDrive;
  constexpr uint32_t kSectors = 40;
  const std::vector<uint8_t> first = KelvoTest::PatternBytes(kSectors * 2048, 1);
  const std::vector<uint8_t> second = KelvoTest::PatternBytes(kSectors * 2048, 2);
  const KelvoTest::DiscImageFile node(first);  // stands for the drive's node
  BlockNodes().insert(node.Path());
  FakeDrive::Get() = FakeDrive();
  FakeDrive::Get().disc = first;
  FakeDrive::Get().sectors = kSectors;
  SyscallPatch<&Sys::Table::ioctl> ioctlPatch(&FakeDrive::Ioctl);
  SyscallPatch<&Sys::Table::fstat> fstatPatch(&KelvoTest::BlockDeviceFstat);
  udev.SetDaemonActive(true);
  DriveWatch watch;
  KelvoTest::TestReceiver receiver;
  const char letter = KelvoTest::FreeLetter();
  const int drive = letter - 'A';
  auto deliver = [&](const KelvoTest::UdevProperties& event) {
    udev.Send(event);
    watch.Gather();
    NoticeQueue::Instance().Dispatch();
  };
  const char* device = node.Path().c_str();
  deliver(Event("add", device, "", ""));
  deliver(Event("change", device, "1", "1"));
  ASSERT_EQ(receiver.received.size(), 2u);

  std::vector<uint8_t> got(2048);
  ASSERT_NE(CDIL.m_cd->ReadCDData(drive, 0, 2048, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin()));
  FakeDrive::Get().disc = second;  // swapped by hand, unseen so far: the cache answers
  ASSERT_NE(CDIL.m_cd->ReadCDData(drive, 0, 2048, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin()));
  deliver(Event("change", device, "1", "1"));
  ASSERT_NE(CDIL.m_cd->ReadCDData(drive, 0, 2048, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), second.begin()));

  deliver(Event("remove", device, "", ""));
  EXPECT_EQ(OS::GetLogicalDrives() & KelvoTest::Bit(letter), 0u);
}

TEST_F(DriveWatchTest, WithoutADaemonNothingIsMonitored) {
  udev.SetDaemonActive(false);
  DriveWatch watch;
  EXPECT_FALSE(watch.Monitoring());
  EXPECT_FALSE(udev.MonitorFiltered());
}

// Without udev the drives are asked while the application dispatches: the descriptor becomes
// readable when a question is due, so a loop that waits on it alone still hears of a disc
// put in by hand.
TEST_F(DriveWatchTest, WithoutUdevTheDescriptorWakesWhenAQuestionIsDue) {
  static int questions = 0;
  questions = 0;
  SyscallPatch<&Sys::Table::ioctl> ioctlPatch(+[](int, unsigned long request, void*) {
    if (request == CDROM_DRIVE_STATUS) ++questions;
    return request == CDROM_DRIVE_STATUS ? int(CDS_NO_DISC) : -1;
  });
  // The drive's node is a file that fstat calls a block device.
  SyscallPatch<&Sys::Table::fstat> fstatPatch(+[](int fd, struct stat* out) {
    const int result = Sys::RealCalls().fstat(fd, out);
    if (result == 0) out->st_mode = S_IFBLK | 0660;
    return result;
  });
  KelvoTest::TempDrive folder;  // made before the receiver: its own notice is dropped
  folder.WriteFile("sr9");
  const std::string node = folder.Path("sr9");
  BlockNodes().insert(node);
  KelvoTest::TestReceiver receiver;
  udev.SetDaemonActive(false);
  DriveWatch watch;
  const int fd = watch.Fd();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(Readable(fd));  // no optical drive: nothing to ask
  const char letter = KelvoTest::FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(letter, node.c_str()));
  EXPECT_EQ(watch.Fd(), fd);
  pollfd entry{fd, POLLIN, 0};
  // The first question is due at once; the wait is only a bound for a broken timer.
  ASSERT_EQ(poll(&entry, 1, 5000), 1);
  const int before = questions;
  watch.Gather();
  EXPECT_EQ(questions, before + 1);
  EXPECT_EQ(NoticeQueue::Instance().Dispatch(), 1);  // the drive's arrival
  EXPECT_FALSE(Readable(fd));                        // the next question is a second away
  EXPECT_TRUE(Host::Unmount(letter));
  EXPECT_EQ(NoticeQueue::Instance().Dispatch(), 1);
}

// Waits (up to a bound, for a broken host) for the watch to hear events that give notices, and
// delivers them.
void GatherUntilNotices(DriveWatch& watch, KelvoTest::TestReceiver& receiver, size_t count) {
  for (int turn = 0; turn < 60 && receiver.received.size() < count; ++turn) {
    pollfd entry{watch.Fd(), POLLIN, 0};
    poll(&entry, 1, 1000);
    watch.Gather();
    NoticeQueue::Instance().Dispatch();
  }
}

// The real udev: a virtual optical drive (scsi_debug as a CD-ROM) is plugged in and out, and
// the monitor turns both into notices for the drive's letter.
TEST(UdevEndToEndTest, AVirtualOpticalDriveComesAndGoes) {
  const UdevContext udev;
  if (!udev.Usable()) GTEST_SKIP() << "built without libudev";
  if (!udev.DaemonActive()) {
    GTEST_SKIP() << "no udev daemon runs here (no /run/udev): no device event reaches a monitor";
  }
  if (geteuid() != 0) GTEST_SKIP() << "making a virtual optical drive (scsi_debug) needs root";
  if (access("/sys/module/scsi_debug", F_OK) == 0) {
    GTEST_SKIP() << "scsi_debug is loaded already: its drives are not the test's to remove";
  }
  DriveWatch watch;
  ASSERT_TRUE(watch.Monitoring());
  KelvoTest::TestReceiver receiver;
  const char letter = KelvoTest::FreeLetter();
  if (std::system("modprobe scsi_debug ptype=5 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the scsi_debug module cannot be loaded here";
  }
  GatherUntilNotices(watch, receiver, 1);
  const bool removed = std::system("modprobe -r scsi_debug >/dev/null 2>&1") == 0;
  ASSERT_FALSE(receiver.received.empty()) << "no notice of the drive plugged in";
  EXPECT_EQ(receiver.received[0].event, OS::kDbtDeviceArrival);
  EXPECT_EQ(receiver.received[0].unitMask, KelvoTest::Bit(letter));
  DiscSlot slot;
  ASSERT_TRUE(OS::DriveTableDiscSlots()->Describe(letter - 'A', &slot));
  EXPECT_TRUE(slot.isDevice);
  ASSERT_TRUE(removed);
  GatherUntilNotices(watch, receiver, 2);
  ASSERT_EQ(receiver.received.size(), 2u) << "no notice of the drive unplugged";
  EXPECT_EQ(receiver.received[1].event, OS::kDbtDeviceRemoveComplete);
  EXPECT_EQ(receiver.received[1].unitMask, KelvoTest::Bit(letter));
  EXPECT_EQ(OS::GetLogicalDrives() & KelvoTest::Bit(letter), 0u);
}

}  // namespace
}  // namespace Platform
}  // namespace Kelvo
