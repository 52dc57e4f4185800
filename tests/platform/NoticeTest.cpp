// Device-change notices: one per change of the drive table, delivered in order inside
// DispatchDeviceChanges, the descriptor readable while they wait, dropped without a receiver,
// and receivers that change the table while being called.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "TestReceiver.h"
#include "discbuilder/DiscBuilder.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::ReceivedNotice;
using KelvoTest::TestReceiver;

constexpr unsigned kArrival = OS::kDbtDeviceArrival;
constexpr unsigned kRemoval = OS::kDbtDeviceRemoveComplete;

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

unsigned Mask(char letter) { return 1u << (letter - 'A'); }

class NoticeTest : public ::testing::Test {
 protected:
  KelvoTest::TempDrive folder;  // made before the receiver: its own notice is dropped
  TestReceiver receiver;
};

TEST_F(NoticeTest, EveryChangeQueuesOneNoticeInOrder) {
  const KelvoTest::DiscImageFile image(KelvoDisc::BuildIsoImage("DATA"));
  ASSERT_TRUE(Host::MountFolder('q', folder.Folder().c_str()));
  ASSERT_TRUE(Host::AddCDDrive('P'));
  ASSERT_TRUE(Host::InsertDisc('P', image.Path().c_str()));
  ASSERT_TRUE(Host::EjectDisc('P'));
  ASSERT_TRUE(Host::Unmount('P'));
  ASSERT_TRUE(Host::Unmount('Q'));
  EXPECT_TRUE(receiver.received.empty());  // nothing before the dispatch

  EXPECT_EQ(Host::DispatchDeviceChanges(), 6);
  struct Expected {
    unsigned event;
    char letter;
  };
  const Expected expected[] = {{kArrival, 'Q'}, {kArrival, 'P'}, {kArrival, 'P'},
                               {kRemoval, 'P'}, {kRemoval, 'P'}, {kRemoval, 'Q'}};
  ASSERT_EQ(receiver.received.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const ReceivedNotice& got = receiver.received[i];
    EXPECT_EQ(got.message, OS::kWmDeviceChange);
    EXPECT_EQ(got.event, expected[i].event);
    EXPECT_EQ(got.deviceType, OS::kDbtDevtypVolume);
    EXPECT_EQ(got.unitMask, Mask(expected[i].letter));
  }
  EXPECT_EQ(Host::DispatchDeviceChanges(), 0);  // each notice once
}

TEST_F(NoticeTest, RefusedChangesQueueNothing) {
  EXPECT_FALSE(Host::MountFolder('C', folder.Folder().c_str()));
  EXPECT_FALSE(Host::Unmount('P'));
  EXPECT_FALSE(Host::AddCDDrive('c'));
  EXPECT_FALSE(Host::InsertDisc('C', "/nowhere.img"));
  EXPECT_FALSE(Host::EjectDisc('C'));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 0);
  EXPECT_TRUE(receiver.received.empty());
}

TEST_F(NoticeTest, DescriptorIsReadableExactlyWhileNoticesWait) {
  const int fd = Host::NotifyFd();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Host::NotifyFd(), fd);
  EXPECT_FALSE(Readable(fd));
  Host::PostDeviceChange(kArrival, OS::kDbtDevtypVolume, Mask('P'));
  EXPECT_TRUE(Readable(fd));
  Host::PostDeviceChange(kRemoval, OS::kDbtDevtypVolume, Mask('P'));
  EXPECT_TRUE(Readable(fd));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 2);
  EXPECT_FALSE(Readable(fd));
}

TEST_F(NoticeTest, PassesAnyBroadcastAsPosted) {
  Host::PostDeviceChange(0x0007, 5, 0xFFFFFFFFu);  // another event, another device type
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(receiver.received.size(), 1u);
  EXPECT_EQ(receiver.received[0].event, 0x0007u);
  EXPECT_EQ(receiver.received[0].deviceType, 5u);
  EXPECT_EQ(receiver.received[0].unitMask, 0xFFFFFFFFu);
}

TEST_F(NoticeTest, NoticesWithoutReceiverAreDropped) {
  receiver.Close();
  Host::PostDeviceChange(kArrival, OS::kDbtDevtypVolume, Mask('P'));
  EXPECT_TRUE(Readable(Host::NotifyFd()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 0);
  EXPECT_FALSE(Readable(Host::NotifyFd()));
  receiver.Open();
  EXPECT_EQ(Host::DispatchDeviceChanges(), 0);  // not kept for a later receiver
  EXPECT_TRUE(receiver.received.empty());
}

TEST_F(NoticeTest, ReceiverThatChangesTheTableGetsItsNoticesAtTheNextDispatch) {
  receiver.onNotice = [&](const ReceivedNotice& notice) {
    // The first arrival mounts a second drive; its notice waits for the next dispatch.
    if (notice.event == kArrival && notice.unitMask == Mask('Q')) {
      EXPECT_TRUE(Host::MountFolder('R', folder.Folder().c_str()));
    }
  };
  ASSERT_TRUE(Host::MountFolder('Q', folder.Folder().c_str()));
  Host::PostDeviceChange(kRemoval, OS::kDbtDevtypVolume, Mask('Z'));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 2);
  ASSERT_EQ(receiver.received.size(), 2u);
  EXPECT_EQ(receiver.received[1].unitMask, Mask('Z'));
  EXPECT_TRUE(Readable(Host::NotifyFd()));  // R's arrival waits

  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(receiver.received.size(), 3u);
  EXPECT_EQ(receiver.received[2].unitMask, Mask('R'));
  EXPECT_FALSE(Readable(Host::NotifyFd()));
  receiver.onNotice = nullptr;
  EXPECT_TRUE(Host::Unmount('Q'));
  EXPECT_TRUE(Host::Unmount('R'));
}

TEST_F(NoticeTest, ReceiverThatGoesAwayMidwayDropsTheRest) {
  receiver.onNotice = [&](const ReceivedNotice&) { receiver.Close(); };
  Host::PostDeviceChange(kArrival, OS::kDbtDevtypVolume, Mask('P'));
  Host::PostDeviceChange(kArrival, OS::kDbtDevtypVolume, Mask('Q'));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_EQ(receiver.received.size(), 1u);
  receiver.onNotice = nullptr;
  receiver.Open();
}

TEST(WindowRegistryTest, OneClassPerNameAndOneWindowPerClass) {
  TestReceiver receiver;  // holds "CDChangeNotifyWnd"
  void* instance = OS::GetModuleHandleA(nullptr);
  ASSERT_NE(instance, nullptr);
  OS::WindowClassEx windowClass{};
  windowClass.size = sizeof windowClass;
  windowClass.procedure = &OS::DefWindowProcA;
  windowClass.instance = instance;
  windowClass.className = "cdchangenotifywnd";  // class names ignore case
  EXPECT_EQ(OS::RegisterClassExA(&windowClass), 0);
  EXPECT_EQ(OS::RegisterClassExA(nullptr), 0);
  windowClass.className = "";
  EXPECT_EQ(OS::RegisterClassExA(&windowClass), 0);
  windowClass.className = "KelvoTestClass";
  windowClass.procedure = nullptr;
  EXPECT_EQ(OS::RegisterClassExA(&windowClass), 0);

  windowClass.procedure = &OS::DefWindowProcA;
  const uint16_t atom = OS::RegisterClassExA(&windowClass);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(OS::CreateWindowExA(static_cast<uint16_t>(atom + 100), instance), nullptr);
  OS::WindowHandle window = OS::CreateWindowExA(atom, instance);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(OS::CreateWindowExA(atom, instance), nullptr);
  EXPECT_FALSE(OS::UnregisterClassA(atom, instance));  // its window still exists
  EXPECT_TRUE(OS::DestroyWindow(window));
  EXPECT_FALSE(OS::DestroyWindow(window));
  EXPECT_FALSE(OS::UnregisterClassA(atom, nullptr));  // another instance's class
  EXPECT_TRUE(OS::UnregisterClassA(atom, instance));
  EXPECT_FALSE(OS::UnregisterClassA(atom, instance));
}

}  // namespace
}  // namespace Kelvo
