// The POSIX pending file. Every file is written without a name (O_TMPFILE) in the target's
// folder. One that must not replace anything is linked under the target's name when whole,
// which fails by itself when that name is taken; one that may replace is linked under a hidden
// temporary name when whole and renamed over the target at once. A file system without
// unnamed files gets the hidden file, made with O_EXCL, from the start. Starting a file also
// removes the temporaries of dead writers in its folder.
// Every step works inside the target's folder, held open, so no step walks the whole path again.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

class PosixPendingFile final : public OS::PendingFile {
 public:
  // OS::PendingFile::Begin: `target` is a host-syntax text.
  static std::unique_ptr<PosixPendingFile> BeginHost(const char* target, bool failIfExists);
  // The same for the POSIX path `target`.
  static std::unique_ptr<PosixPendingFile> Begin(const std::string& target, bool failIfExists);
  // The same for the entry `name` of the open folder `folder`, which the pending file takes
  // (and closes, whatever the outcome). `allowUnnamed` false always makes the hidden named file.
  static std::unique_ptr<PosixPendingFile> BeginIn(int folder, const std::string& name,
                                                   bool failIfExists, bool allowUnnamed = true);
  ~PosixPendingFile() override;

  // The open descriptor of the written file, for copies made by the kernel.
  int Descriptor() const { return m_fd; }
  // The device of the file system the file is written on.
  dev_t Device() const { return m_device; }
  // The committed file takes the permission bits and the modification time of `source`.
  void TakeStatusOf(const struct stat& source);

  bool Write(const void* data, size_t size) override;
  bool Commit() override;

 private:
  PosixPendingFile(int folder, const std::string& name, const std::string& temporary, int fd,
                   bool failIfExists, dev_t device);
  enum class LinkResult { kLinked, kFailed, kUnsupported };

  // Applies the status and gives the file the target's name.
  bool Install();
  // The named file closed, then moved to the target's name.
  bool CloseAndRename();
  bool Rename();
  // The unnamed file linked under `name`; kUnsupported where no unnamed file can be linked.
  LinkResult LinkUnnamed(const char* name);
  // Closes a file linked under the target's name; a close that fails takes the name away again.
  bool CloseLinked();
  // Where no unnamed file can be linked: its bytes go into a named one, committed instead.
  bool CommitAsNamed();
  // Closes the file and removes a named one, keeping errno as the failure left it.
  void Discard();

  int m_folder;             // the target's folder, open for lookups only
  std::string m_name;       // the target's name in its folder
  std::string m_temporary;  // the hidden file's name in the folder; empty for an unnamed file
  int m_fd;
  bool m_failIfExists;
  dev_t m_device;
  bool m_finished = false;
  bool m_setMode = false;
  mode_t m_mode = 0;
  bool m_setTime = false;
  struct timespec m_modified {};
};

}  // namespace Platform
}  // namespace Kelvo
