// The POSIX pending file: a hidden file made beside the target with O_EXCL and renamed over it
// (or, when the target must not exist, renamed with RENAME_NOREPLACE) once the writer is done.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

class PosixPendingFile final : public OS::PendingFile {
 public:
  // `target` is a POSIX path; the rules are those of OS::PendingFile::Begin.
  static std::unique_ptr<PosixPendingFile> Begin(const std::string& target, bool failIfExists);
  ~PosixPendingFile() override;

  // The open descriptor of the written file, for copies made by the kernel.
  int Descriptor() const { return m_fd; }
  // The committed file takes the permission bits and the modification time of `source`.
  void TakeStatusOf(const struct stat& source);

  bool Write(const void* data, size_t size) override;
  bool Commit() override;

 private:
  PosixPendingFile(const std::string& target, const std::string& temporary, int fd,
                   bool failIfExists);
  // Applies the status, closes the file and renames it into place.
  bool Install();
  bool PutInPlace();
  // Closes and removes the written file, keeping errno as the failure left it.
  void Discard();

  std::string m_target;
  std::string m_temporary;
  int m_fd;
  bool m_failIfExists;
  bool m_finished = false;
  bool m_setMode = false;
  mode_t m_mode = 0;
  bool m_setTime = false;
  struct timespec m_modified {};
};

}  // namespace Platform
}  // namespace Kelvo
