// A device-change receiver of the test's own: takes the library's listener away (so the class
// name "CDChangeNotifyWnd" is free), drops the notices that were waiting, and registers a
// window whose procedure records every message. The library's listener comes back at the end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "volumes/DeviceChangeListener.h"

namespace KelvoTest {

struct ReceivedNotice {
  unsigned message;
  uintptr_t event;
  uint32_t deviceType;
  uint32_t unitMask;
  uint16_t flags;
};

class TestReceiver {
 public:
  TestReceiver();
  ~TestReceiver();
  TestReceiver(const TestReceiver&) = delete;
  TestReceiver& operator=(const TestReceiver&) = delete;

  // Takes the window away (notices then find no receiver), or makes it again.
  void Close();
  void Open();

  std::vector<ReceivedNotice> received;
  // Called inside the procedure after a notice is recorded.
  std::function<void(const ReceivedNotice&)> onNotice;

 private:
  static intptr_t Procedure(Kelvo::OS::WindowHandle, unsigned, uintptr_t, intptr_t);
  static TestReceiver*& Current() {
    static TestReceiver* current = nullptr;
    return current;
  }
  static void* ModuleInstance() { return Kelvo::OS::GetModuleHandleA(nullptr); }

  uint16_t m_atom = 0;
  Kelvo::OS::WindowHandle m_window = nullptr;
};

inline TestReceiver::TestReceiver() {
  Kelvo::DestroyDeviceChangeListener(Kelvo::FString::GetFileSystem());
  Kelvo::Host::DispatchDeviceChanges();  // no receiver: whatever waited is dropped
  Kelvo::OS::WindowClassEx windowClass{};
  windowClass.size = sizeof windowClass;
  windowClass.procedure = &TestReceiver::Procedure;
  windowClass.instance = ModuleInstance();
  windowClass.className = "CDChangeNotifyWnd";
  m_atom = Kelvo::OS::RegisterClassExA(&windowClass);
  EXPECT_NE(m_atom, 0);
  Current() = this;
  Open();
}

inline TestReceiver::~TestReceiver() {
  Close();
  EXPECT_TRUE(Kelvo::OS::UnregisterClassA(m_atom, ModuleInstance()));
  Current() = nullptr;
  Kelvo::Host::DispatchDeviceChanges();  // nothing the test left reaches the library
  Kelvo::CreateDeviceChangeListener(Kelvo::FString::GetFileSystem());
}

inline void TestReceiver::Close() {
  if (m_window != nullptr) {
    EXPECT_TRUE(Kelvo::OS::DestroyWindow(m_window));
  }
  m_window = nullptr;
}

inline void TestReceiver::Open() {
  if (m_window == nullptr) m_window = Kelvo::OS::CreateWindowExA(m_atom, ModuleInstance());
  EXPECT_NE(m_window, nullptr);
}

inline intptr_t TestReceiver::Procedure(Kelvo::OS::WindowHandle window, unsigned message,
                                        uintptr_t event, intptr_t data) {
  TestReceiver* self = Current();
  EXPECT_NE(self, nullptr);
  if (self == nullptr) return 0;
  EXPECT_EQ(window, self->m_window);
  const auto* volume = reinterpret_cast<const Kelvo::OS::DevBroadcastVolume*>(data);
  const ReceivedNotice notice{message, event, volume->dbcv_devicetype, volume->dbcv_unitmask,
                              volume->dbcv_flags};
  EXPECT_EQ(volume->dbcv_size, sizeof *volume);
  self->received.push_back(notice);
  if (self->onNotice) self->onNotice(notice);
  return Kelvo::OS::DefWindowProcA(window, message, event, data);
}

}  // namespace KelvoTest
