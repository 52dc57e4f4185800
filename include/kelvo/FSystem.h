// The registry of the 26 drive letters: one volume record per present drive, lookups,
// callbacks for arriving and leaving volumes and media, the macro table and the stack of saved
// working directories. There is one, FString::m_FSystem.
#pragma once

#include <cstdint>

#include "kelvo/DriveType.h"
#include "kelvo/Export.h"

namespace Kelvo {

class VInfo;
class FString;

// Event codes handed to callbacks.
enum : int { kEventNewVolume = 1, kEventRemoveVolume = 2, kEventNewMedia = 3, kEventRemoveMedia = 4 };

// A registry callback: event code, the record's long name, short name (either may be null) and
// media type. Runs on the thread that raised the event (the one dispatching device changes).
using FSystemCallback = void (*)(int event, const char* longName, const char* shortName,
                                 DriveType mediaType);

// Process-wide and unguarded: use it from the thread that loaded the library.
class KELVO_API FSystem {
 public:
  ~FSystem();
  FSystem(const FSystem&) = delete;
  FSystem& operator=(const FSystem&) = delete;

  int GetMaxDriveNum() const { return kDriveCount; }
  // The record of drive number `drive` (0 = A), or null.
  VInfo* GetVolumeInfo(int drive);
  const VInfo* FindDrive(const char* name) const;
  const VInfo* FindDruxDrive(char letter) const;
  // Makes records for new letters and drops those of letters gone; calls no callback.
  void RescanDrives();

  bool InstallCallback(FSystemCallback callback);
  bool RemoveCallback(FSystemCallback callback);

  void NewVolume(int drive, DriveAccess access);
  void NewMedia(int drive);
  void RemoveVolume(int drive);
  void RemoveMedia(int drive);

 protected:
  friend class FString;
  friend struct LibraryState;

  struct Macro {
    const char* name;
    const char* replacement;
  };

  FSystem();
  bool Initialize();
  void DestroyContents();

  bool AddMacro(const char* name, const char* replacement);
  int FindMacro(const char* name) const;
  bool RemMacro(const char* name);
  const char* GetMacroRepl(int index) const;

 private:
  static constexpr int kDriveCount = 26;
  static constexpr int kMaxSavedDirs = 16;

  bool GetCurrentWD(FString& result);
  bool SetCurrentWD(const FString& directory);
  bool PushCWD();
  bool PopCWD();
  void RaiseEvent(int event, const VInfo* record);

  VInfo** m_drives;
  char* m_savedDirs[kMaxSavedDirs];
  int32_t m_depth;
  int32_t m_macroCount;
  Macro* m_macros;
  FSystemCallback* m_callbacks;
  int32_t m_callbackCount;
};

}  // namespace Kelvo
