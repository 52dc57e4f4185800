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
enum : int {
  kEventNewVolume = 1,
  kEventRemoveVolume = 2,
  kEventNewMedia = 3,
  kEventRemoveMedia = 4
};

// A registry callback: event code, the record's long name, short name (either may be null) and
// media type. Runs on the thread that raised the event (the one dispatching device changes).
// The texts belong to the record and are valid only during the call.
using FSystemCallback = void (*)(int event, const char* longName, const char* shortName,
                                 DriveType mediaType);

// Process-wide and unguarded: use it from the thread that loaded the library. Records handed
// out belong to the registry and stay valid until it drops or replaces the drive's record.
//
// Callbacks may call back in: rescan, raise events, change the drive table through Kelvo::Host
// (unmount, insert or eject a disc), install or remove callbacks. The rules that keep this safe:
// - A record an event is raised for stays alive until that event has ended, even when a
//   callback drops or replaces it; it is destroyed then. The event's own last step (clearing
//   the presence of RemoveMedia, dropping the record of RemoveVolume) happens only while the
//   record is still in its slot: a record a callback has replaced is left as the callback left
//   it.
// - Every callback of one event hears the record's names and media type as they were when the
//   event began; the texts stay valid for the whole call, whatever the callback does.
// - An event calls the callbacks installed when it began, in order, less those removed before
//   their turn; one installed during the event is first called by the next event.
// - Host::DispatchDeviceChanges called from inside a callback is refused (it answers 0): the
//   notices wait for the next dispatch, which runs after the current one has ended.
class KELVO_API FSystem {
 public:
  // Destroys the device-change listener, forgets the callbacks, destroys every record, pops
  // the whole working-directory stack (back to the directory current at the first push) and
  // releases the macro array (never the texts it points to).
  ~FSystem();
  FSystem(const FSystem&) = delete;
  FSystem& operator=(const FSystem&) = delete;

  int GetMaxDriveNum() const { return kDriveCount; }
  // The record of drive number `drive` (0 = A), or null: also for a number outside 0 .. 25.
  VInfo* GetVolumeInfo(int drive);
  // The first record whose short name equals `name` without regard to case; null when none
  // does or `name` is null.
  const VInfo* FindDrive(const char* name) const;
  // The record of the drive with this letter (either case), whatever it holds; null for an
  // empty slot.
  const VInfo* FindDruxDrive(char letter) const;
  // Makes records for new letters and drops those of letters gone; records of letters still
  // present are kept as they are. Calls no callback.
  void RescanDrives();

  // The same function may be installed several times; it is then called once per
  // installation. RemoveCallback removes the first installation; false when there is none.
  // InstallCallback answers false (and installs nothing) for a null function or when memory
  // runs out.
  bool InstallCallback(FSystemCallback callback);
  bool RemoveCallback(FSystemCallback callback);

  // The volume and media events (1 .. 4); the device-change listener calls them. A drive
  // number outside 0 .. 25 changes nothing; RemoveVolume and RemoveMedia on an empty slot do
  // nothing and raise no event, and so does NewMedia on an empty slot.
  void NewVolume(int drive, DriveAccess access);
  void NewMedia(int drive);
  void RemoveVolume(int drive);
  void RemoveMedia(int drive);

 protected:
  friend class FString;
  friend struct FSystemTestAccess;  // tests reach the working-directory stack of a registry

  // Scans the drives and creates the device-change listener (when no other registry holds it).
  FSystem();
  bool Initialize();
  void DestroyContents();

  // The process's macro table, which keeps the caller's pointers. AddMacro answers false for a
  // null name or when memory runs out; RemMacro false for a null name or one without a pair.
  bool AddMacro(const char* name, const char* replacement);
  int FindMacro(const char* name) const;
  bool RemMacro(const char* name);
  const char* GetMacroRepl(int index) const;

 private:
  static constexpr int kMaxSavedDirs = 16;

  bool GetCurrentWD(FString& result);
  bool SetCurrentWD(const FString& directory);
  bool PushCWD();
  bool PopCWD();
  static bool IsDriveNumber(int drive) { return drive >= 0 && drive < kDriveCount; }

  // One event being raised (volumes/EventFrame.h): it keeps its record alive and knows which
  // callbacks are still to be called. Frames of nested events form a list, innermost first.
  struct EventFrame;
  // Calls the callbacks of the event `frame` stands for, with its record's data.
  void RaiseEvent(int event, EventFrame* frame);
  // Empties slot `drive`; its record is destroyed at once, or when the last event raised for it
  // ends.
  void DropRecord(int drive);
  // Drops the record of slot `drive` (if any) and puts a fresh one in its place.
  void ReplaceRecord(int drive);
  // Keeps running events' places in the callback list when entry `index` is removed.
  void ForgetCallback(int index);

  VInfo** m_drives;
  char* m_savedDirs[kMaxSavedDirs];
  int32_t m_depth;
  FSystemCallback* m_callbacks;
  int32_t m_callbackCount;
  EventFrame* m_events;
};

}  // namespace Kelvo
