// Helpers for the registry tests (header only, shared by the volume test files): a log of the
// callbacks' events, CD-ROM drives and folder drives on chosen letters that clean up after
// themselves, and the global registry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"
#include "support/DiscImages.h"

namespace KelvoTest {

inline Kelvo::FSystem& Registry() { return *Kelvo::FString::GetFileSystem(); }

inline Kelvo::VInfo* RecordOf(char letter) { return Registry().GetVolumeInfo(letter - 'A'); }

// Delivers every waiting notice, so a test starts from a quiet queue.
inline void DrainNotices() { Kelvo::Host::DispatchDeviceChanges(); }

inline uint32_t Bit(char letter) { return 1u << (letter - 'A'); }

// A letter that is free now, searching from `from`; '\0' when none is.
inline char FreeLetter(char from = 'D') {
  const uint32_t used = Kelvo::OS::GetLogicalDrives();
  for (char letter = from; letter >= 'A' && letter <= 'Z'; ++letter) {
    if ((used & Bit(letter)) == 0) return letter;
  }
  return '\0';
}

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

// A CD-ROM drive for images on a free letter. Destruction takes the drive away and rescans
// the registry, which drops the record that the removal of a CD-ROM drive keeps.
class CDSlot {
 public:
  CDSlot() {
    for (char letter = FreeLetter('D'); letter != '\0'; letter = FreeLetter(letter + 1)) {
      if (Kelvo::Host::AddCDDrive(letter)) {
        m_letter = letter;
        return;
      }
    }
    ADD_FAILURE() << "no free letter for a CD-ROM drive";
  }
  ~CDSlot() {
    if (m_letter == '\0') return;
    Kelvo::Host::Unmount(m_letter);
    DrainNotices();
    Registry().RescanDrives();
  }
  CDSlot(const CDSlot&) = delete;
  CDSlot& operator=(const CDSlot&) = delete;

  char Letter() const { return m_letter; }
  int Number() const { return m_letter - 'A'; }
  std::string DruxName() const { return std::string("DRUX_") + m_letter; }

 private:
  char m_letter = '\0';
};

// A folder drive on a letter the test chooses (drive A, or neighbouring letters). Fails the
// test when the letter is taken.
class FolderOnLetter {
 public:
  explicit FolderOnLetter(char letter, Kelvo::DriveType type = Kelvo::DRIVE_FIXED,
                          const char* label = "")
      : m_letter(letter), m_folder(MakeTempFolder("kelvo-volumes")) {
    m_mounted = Kelvo::Host::MountFolder(letter, m_folder.c_str(), type, label);
    if (!m_mounted) ADD_FAILURE() << "drive " << letter << ": is not free";
  }
  ~FolderOnLetter() {
    if (m_mounted) Kelvo::Host::Unmount(m_letter);
    DrainNotices();
    Registry().RescanDrives();
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }
  FolderOnLetter(const FolderOnLetter&) = delete;
  FolderOnLetter& operator=(const FolderOnLetter&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::string& Folder() const { return m_folder; }

 private:
  char m_letter;
  std::string m_folder;
  bool m_mounted = false;
};

}  // namespace KelvoTest
