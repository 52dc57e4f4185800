// Files written whole beside their target on Windows, then moved into its place.
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/TempBeside.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace {

class TempFile final : public OS::PendingFile {
 public:
  TempFile(std::string target, std::string temp, FILE* stream, bool failIfExists)
      : m_target(std::move(target)),
        m_temp(std::move(temp)),
        m_stream(stream),
        m_failIfExists(failIfExists) {}

  ~TempFile() override {
    if (m_stream != nullptr) std::fclose(m_stream);
    if (!m_committed) Platform::RemoveTemp(m_temp);
  }

  bool Write(const void* data, size_t size) override {
    if (m_stream == nullptr || m_failed) return false;
    if (size > 0 && std::fwrite(data, 1, size, m_stream) != size) m_failed = true;
    return !m_failed;
  }

  bool Commit() override {
    if (m_stream == nullptr || m_failed || m_committed) {
      errno = EIO;
      return false;
    }
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (!closed) return false;
    if (!::MoveFileExA(m_temp.c_str(), m_target.c_str(),
                       m_failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING)) {
      Platform::SetErrnoFromLastError();
      return false;
    }
    m_committed = true;
    return true;
  }

 private:
  std::string m_target;
  std::string m_temp;
  FILE* m_stream;
  bool m_failIfExists;
  bool m_failed = false;
  bool m_committed = false;
};

}  // namespace

std::unique_ptr<OS::PendingFile> HostService::BeginPendingFile(const char* target,
                                                               bool failIfExists) {
  if (target == nullptr || target[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  const DWORD attributes = ::GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      errno = EISDIR;
      return nullptr;
    }
    if (failIfExists) {
      errno = EEXIST;
      return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      errno = EACCES;
      return nullptr;
    }
  }
  std::string targetText(target);
  std::string temp;
  if (!Platform::MakeTempBeside(target, &temp)) return nullptr;
  FILE* stream = std::fopen(temp.c_str(), "wb");
  if (stream == nullptr) {
    Platform::RemoveTemp(temp);
    return nullptr;
  }
  // Made without throwing, so the stream and the file written beside are never left behind.
  auto* file =
      new (std::nothrow) TempFile(std::move(targetText), std::move(temp), stream, failIfExists);
  if (file == nullptr) {
    std::fclose(stream);
    Platform::RemoveTemp(temp);
    errno = ENOMEM;
  }
  return std::unique_ptr<PendingFile>(file);
}

}  // namespace Kelvo
