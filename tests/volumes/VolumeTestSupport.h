// Helpers for the registry tests (header only, shared by the volume test files): the global
// registry and its records, and a log of the callbacks' events.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "support/DriveLetters.h"

namespace KelvoTest {

inline Kelvo::FSystem& Registry() { return *Kelvo::FString::GetFileSystem(); }

inline Kelvo::VInfo* RecordOf(char letter) { return Registry().GetVolumeInfo(letter - 'A'); }

// Delivers every waiting notice, so a test starts from a quiet queue.
inline void DrainNotices() { Kelvo::Host::DispatchDeviceChanges(); }

// One callback call, with copies of the texts it was handed.
struct Event {
  int code;
  std::optional<std::string> longName;
  std::optional<std::string> shortName;
  Kelvo::DriveType mediaType;
};

// Installs a callback on `registry` for its life and keeps every event it hears. One log at a
// time: the callback is a plain function.
class EventLog {
 public:
  explicit EventLog(Kelvo::FSystem& registry = Registry()) : m_registry(registry) {
    Heard().clear();
    Hook() = nullptr;
    EXPECT_TRUE(m_registry.InstallCallback(Record));
  }
  ~EventLog() {
    EXPECT_TRUE(m_registry.RemoveCallback(Record));
    Hook() = nullptr;
  }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  const std::vector<Event>& Events() const { return Heard(); }
  void Clear() { Heard().clear(); }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Event& event : Heard()) codes.push_back(event.code);
    return codes;
  }
  // Runs as each event is handed out, before the log keeps it.
  void OnEvent(void (*hook)(const Event&)) { Hook() = hook; }

 private:
  static std::vector<Event>& Heard() {
    static std::vector<Event> events;
    return events;
  }
  static void (*&Hook())(const Event&) {
    static void (*hook)(const Event&) = nullptr;
    return hook;
  }
  static std::optional<std::string> Text(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
  }
  static void Record(int code, const char* longName, const char* shortName, Kelvo::DriveType type) {
    const Event event{code, Text(longName), Text(shortName), type};
    if (Hook() != nullptr) Hook()(event);
    Heard().push_back(event);
  }

  Kelvo::FSystem& m_registry;
};

}  // namespace KelvoTest
